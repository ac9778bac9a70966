// The window skin: the whole look of the viewer's window, 500 x 420 pixels.
//
// The window has no frame of its own; this picture is its background, and the viewer
// lays its controls over it. The layout below is the viewer's: the painter puts each
// decoration exactly under the control it belongs to.
//
//   - the view, 480 x 360 at (10, 50), inside a recessed frame; the view covers it,
//     so under it only a dark panel is painted (seen for a moment at start);
//   - the drag area at (5, 5), 86 x 41: an engraved plate with grip ridges and the
//     world's emblem, where the cursor turns into the move arrow;
//   - five option buttons, each a label area with a lamp at its left end: the lamps
//     (9 x 8 ovals) are drawn by the viewer, the skin gives each a dark well and paints
//     the caption to the right of it;
//   - the frame-rate panel, a dark well behind the graph at x 432 to 486, y 13 to 40,
//     labelled FPS;
//   - the corners are kept plain, since the window's rounded region (16 x 16 ellipse
//     corners) cuts them away.
#pragma once

#include <cstdint>
#include <string>

#include "canvas.h"
#include "text.h"

namespace dunmarrow::worldgen {

inline constexpr std::int32_t kSkinWidth = 500;
inline constexpr std::int32_t kSkinHeight = 420;

struct Box {
  std::int32_t left, top, width, height;
};

inline constexpr Box kViewBox{10, 50, 480, 360};
inline constexpr Box kDragBox{5, 5, 86, 41};
inline constexpr Box kMeterBox{432, 13, 55, 28};  // x 432 to 486, y 13 to 40

struct OptionButton {
  const char* caption;
  Box area;        // the click area
  std::int32_t lampX, lampY;  // top-left corner of the 9 x 8 lamp
};

inline constexpr std::int32_t kLampWidth = 9;
inline constexpr std::int32_t kLampHeight = 8;

inline constexpr OptionButton kOptionButtons[5] = {
    {"Day", {105, 4, 110, 14}, 108, 8},
    {"Night", {116, 17, 110, 14}, 120, 21},
    {"Spotlight", {128, 31, 110, 14}, 131, 35},
    {"Half columns", {228, 5, 152, 14}, 230, 8},
    {"Waves", {239, 18, 152, 14}, 241, 21},
};

Canvas PaintSkin(const Font& regular, const Font& bold, std::uint32_t seed);

}  // namespace dunmarrow::worldgen
