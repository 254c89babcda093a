#pragma once
// The arithmetic of the XEmbed icon, apart from the X server: the size of
// the slot the tray gives the icon, and the face's pixels in the layout the
// server takes for a window of the tray's visual. Sizes come from other
// programs (a tray, or any client that sends the icon window an event), so
// they are bounded here before anything is made at them.

#include <QImage>
#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

namespace xembed {

// A tray slot is some dozens of pixels wide, a few hundred at a high scale;
// nothing larger is drawn, however large a window a tray or another client
// makes of the icon.
constexpr int MostSlotSide = 512;
// The size asked for before the tray gives one, when no picture is known.
constexpr int DefaultSide = 32;

// The size the icon window asks for at first: the picture's, within bounds.
QSize AskedSlot(QSize picture);

// The slot after the server told the window's size as `width` x `height`:
// within bounds; where either side is zero (which no real window has), the
// last good size stays.
QSize ToldSlot(QSize last, int width, int height);

// How the server lays out the pixels of a drawable of one visual.
struct PixelLayout {
    std::uint32_t RedMask = 0;
    std::uint32_t GreenMask = 0;
    std::uint32_t BlueMask = 0;
    int Depth = 0;
    int BitsPerPixel = 0;
    int ScanlinePad = 0;
    bool MostSignificantFirst = false;

    // Whole bytes per pixel, up to 32 bits, rows padded to whole bytes,
    // depth within 1..32.
    bool Usable() const;
    std::uint32_t AlphaMask() const;
};

// The bytes of one row of `width` pixels, or none where the layout is not
// usable or the row would not fit a request.
std::optional<int> RowBytes(int width, const PixelLayout& layout);

// How many rows fit into one request of at most `requestBytes`, at least 1.
int BandRows(int rowBytes, std::uint32_t requestBytes);

// Rows `first` to `first + count - 1` of the picture (ARGB32 or its
// premultiplied form) in the server's layout; empty where the rows are not
// in the picture or the layout is not usable.
std::vector<std::uint8_t> Pixels(const QImage& picture, const PixelLayout& layout, int first,
                                 int count);

// The opaque pixels of a picture as runs one row high, relative to its
// top-left corner.
struct Run {
    int X = 0;
    int Y = 0;
    int Width = 0;
};
std::vector<Run> OpaqueRuns(const QImage& picture);

} // namespace xembed
