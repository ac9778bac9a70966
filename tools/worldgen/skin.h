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

#include "base/window_layout.h"
#include "canvas.h"
#include "text.h"

namespace dunmarrow::worldgen {

// The skin is the window's size; the places of the view, the drag area, the buttons with
// their lamps and the meter are the viewer's own layout (base/window_layout.h).
inline constexpr std::int32_t kSkinWidth = kWindowWidth;
inline constexpr std::int32_t kSkinHeight = kWindowHeight;

Canvas PaintSkin(const Font& regular, const Font& bold, std::uint32_t seed);

}  // namespace dunmarrow::worldgen
