#pragma once
// Composition of the clock face from the two hand pictures, its mask and
// the icon made of both.
//
// The hands are laid over one another by a bitwise OR of their pixels over
// the top-left (control size - 1) square; every pixel of the face that has
// the colour of its top-left pixel becomes transparent. Glossary: Stunde
// hour, Minute minute, Uhr clock face, Maske mask.

#include <QImage>
#include <QSize>

#include <optional>

struct ComposedFace {
    QImage Uhr;   // the face, transparent pixels set to black (RGB32)
    QImage Maske; // white where transparent, black where opaque (RGB32)
    QImage Icon;  // the icon built from both: alpha 0 where the mask is set
};

// `stunde` and `minute` are the pictures the hand controls hold, or none
// (a control that never held a picture composes as a white bitmap of the
// control's size). `control` is the size of the picture controls (33 x 33).
ComposedFace ComposeFace(const std::optional<QImage>& stunde, const std::optional<QImage>& minute,
                         QSize control);
