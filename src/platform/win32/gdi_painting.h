// How the Windows backend paints the window's own parts with gdi32: the skin over black,
// the lamps and the meter's lines. Called by the window procedure on WM_PAINT and by the
// backend's DrawWindowLine; they draw on whatever device context they are given (the
// window's, or a memory context in the tests), and call nothing back.
//
// The results are those described in platform/platform.h and platform/software/window_image.h:
// a lamp is a filled oval of exactly the lamp's width and height, with no outline; a
// meter line covers the rows platform.h gives for a WindowLine.
#pragma once

#include <windows.h>

#include <span>

#include "platform/platform.h"

namespace dunmarrow::win32 {

inline COLORREF ColourRef(Rgb c) { return RGB(c.red, c.green, c.blue); }

// The rectangle handed to Ellipse for a lamp: the lamp's own. Drawn with the null pen,
// Ellipse fills the oval inside [left, right) x [top, bottom), with no outline taking a
// row or column, so a 9 x 8 lamp at (108, 8) is Ellipse(108, 8, 117, 16) and covers
// columns 108 to 116 and rows 8 to 15. (Measured under wine's GDI: its rows, top to
// bottom, span the columns 3-5, 1-7, 0-8 four times, 1-7, 3-5 of the lamp.)
RECT LampEllipseBox(const LampSpec& lamp);

// The pen's path for a WindowLine: MoveToEx to (x, startY), LineTo (x, endY). The pen
// draws the start row and stops before the end row, so the whole rows covered are
//   upward (y1 < y0):   floor(y1) < y <= floor(y0)   -- the rows y1 < y <= y0
//   downward (y1 > y0): ceil(y0) <= y < ceil(y1)     -- the rows y0 <= y < y1
// and an end at a half pixel (39.5) stops short of the row it would half cover.
struct PenPath {
  int x = 0;
  int startY = 0;
  int endY = 0;
};
PenPath PenPathFor(const WindowLine& line);

// Fills one lamp (null pen, solid brush of its colour). Leaves `dc`'s pen and brush as
// they were.
void PaintLamp(HDC dc, const LampSpec& lamp);

// Draws one line with a solid pen one pixel wide of its colour. Leaves `dc`'s pen as it
// was.
void DrawLine(HDC dc, const WindowLine& line);

// A paint of `area` of the window: black, the skin unscaled at (0, 0) from `skinDc`
// (skinWidth x skinHeight; no skin when `skinDc` is null), then the lamps over it.
void PaintWindowArea(HDC dc, const RECT& area, HDC skinDc, int skinWidth, int skinHeight,
                     std::span<const LampSpec> lamps);

}  // namespace dunmarrow::win32
