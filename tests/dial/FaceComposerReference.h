#pragma once
// The face composition pixel by pixel, as the reference for the composer.

#include "dial/FaceComposer.h"

namespace reference {
ComposedFace ComposeFacePixelByPixel(const std::optional<QImage>& stunde,
                                     const std::optional<QImage>& minute, QSize control);
} // namespace reference
