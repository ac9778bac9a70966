/*
 * Paints a stretch of the window back to front: black, the part of the skin that overlaps it, then
 * the lamps whose boxes touch it, so later layers cover earlier ones. Lamps and meter lines are
 * first reduced to whole-pixel boxes and pen paths, then drawn. No state is kept between calls.
 */
#include "platform/win32/gdi_painting.h"

#include <algorithm>
#include <cmath>

namespace dunmarrow::win32 {

RECT LampEllipseBox(const LampSpec& lamp) {
  return RECT{lamp.left, lamp.top, lamp.left + lamp.width, lamp.top + lamp.height};
}

PenPath PenPathFor(const WindowLine& line) {
  PenPath path;
  path.x = static_cast<int>(std::floor(line.x0));
  // Upward from 20.5 to 10.2 gives start 20 and end 10: rows 20 to 11.
  if (line.y1 < line.y0) {
    path.startY = static_cast<int>(std::floor(line.y0));
    path.endY = static_cast<int>(std::floor(line.y1));
  } else {
    // Downward from 10.2 to 20.5 gives start 11 and end 21: rows 11 to 20.
    path.startY = static_cast<int>(std::ceil(line.y0));
    path.endY = static_cast<int>(std::ceil(line.y1));
  }
  return path;
}

void PaintLamp(HDC dc, const LampSpec& lamp) {
  const HBRUSH brush = CreateSolidBrush(ColourRef(lamp.fill));
  const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  const HGDIOBJ oldBrush = SelectObject(dc, brush);
  const RECT box = LampEllipseBox(lamp);
  Ellipse(dc, box.left, box.top, box.right, box.bottom);
  // The brush has to leave the device context before DeleteObject, which fails on a selected one.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
}

void DrawLine(HDC dc, const WindowLine& line) {
  const PenPath path = PenPathFor(line);
  if (path.startY == path.endY) return;  // covers no row
  const HPEN pen = CreatePen(PS_SOLID, 1, ColourRef(line.colour));
  const HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, path.x, path.startY, nullptr);
  LineTo(dc, path.x, path.endY);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void PaintWindowArea(HDC dc, const RECT& area, HDC skinDc, int skinWidth, int skinHeight,
                     std::span<const LampSpec> lamps) {
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (skinDc) {
    const LONG right = std::min<LONG>(area.right, skinWidth);
    const LONG bottom = std::min<LONG>(area.bottom, skinHeight);
    if (area.left < right && area.top < bottom) {
      BitBlt(dc, area.left, area.top, right - area.left, bottom - area.top, skinDc, area.left, area.top, SRCCOPY);
    }
  }
  for (const LampSpec& lamp : lamps) {
    const RECT box = LampEllipseBox(lamp);
    RECT overlap;
    // A lamp that is touched at all is drawn whole; the overlap itself is not used.
    if (IntersectRect(&overlap, &box, &area)) PaintLamp(dc, lamp);
  }
}

}  // namespace dunmarrow::win32
