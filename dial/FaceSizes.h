#pragma once
// The composed face at the sizes a tray draws it: whole multiples of the
// face where it fits, so that every pixel stays a sharp block, and a
// reduction that keeps the dial's marks where it does not.

#include <QImage>
#include <QSize>

#include <array>

// The square sides the tray item publishes the face at, the sizes hosts
// draw: 32 as composed; 64 and 96 pixel-doubled and -tripled, so that a host
// at scale 2 or 3 finds a sharp source; 44 and 48 (Plasma and others at
// scale 2) as the face once, centred, since a host that has the exact size
// draws it unscaled; and 16, 18, 22 and 24 for small panels, so that no host
// has to shrink the face itself. Hosts that take the largest picture and
// scale it themselves (waybar) get the face tripled.
inline constexpr std::array<int, 9> PublishedFaceSides{16, 18, 22, 24, 32, 44, 48, 64, 96};

// The largest width or height of a picture FaceInSlot draws. No tray draws
// icons anywhere near this; a larger slot is a wrong size, not a request.
inline constexpr int MaxFaceSide = 2048;

// The face (any format; the composed icon is ARGB32) in a transparent
// `slot`, centred, keeping its aspect, as an ARGB32 picture of the slot's
// size:
// - where the slot holds the face once or more, the largest whole multiple
//   of it, each pixel repeated as a k x k block;
// - where it does not, the face reduced to fit by area averaging (weighted
//   by alpha, so the colours are those averaging the face makes), with a
//   floor on the coverage: a pixel of the result that holds the centre of
//   an opaque pixel of the face is at least 0.45 opaque, unless it borders
//   a solid part of the result, whose edge it then is. So a one-pixel mark
//   still shows at half the size, and large shapes keep smooth edges.
// A null face, an empty slot or one wider or higher than MaxFaceSide gives a
// null picture.
QImage FaceInSlot(const QImage& face, QSize slot);

// FaceInSlot for a side x side square.
QImage FaceForSide(const QImage& face, int side);
