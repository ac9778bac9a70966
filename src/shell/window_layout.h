// The window's fixed look: its size and shape, the transparent mouse areas over the skin
// and the lamps. Positions are window pixels, x to the right and y downward from the
// window's top-left corner, laid out for a display of 96 dots per inch.
#pragma once

#include <array>

#include "shell/types.h"

namespace dunmarrow {

inline constexpr char kWindowTitle[] = "Dunmarrow Demo";
inline constexpr Long kWindowWidth = 500;
inline constexpr Long kWindowHeight = 420;
inline constexpr Long kCornerEllipse = 16;  // width and height of each corner's ellipse

struct AreaRect {
  Long left, top, width, height;
  constexpr bool Contains(Long x, Long y) const {
    return x >= left && x < left + width && y >= top && y < top + height;
  }
};

// The drag area in the top-left corner; the cursor over it is the four-headed move arrow.
inline constexpr AreaRect lblMove{5, 5, 86, 41};

// The five option buttons: Day, Night, Spotlight, Half columns, Waves. Their captions are
// part of the skin. Buttons 0 and 1 share the row y = 17 and buttons 3 and 4 the row
// y = 18; there the higher-numbered button, laid over the other, takes the click.
inline constexpr std::array<AreaRect, 5> lblButton{{
    {105, 4, 110, 14},
    {116, 17, 110, 14},
    {128, 31, 110, 14},
    {228, 5, 152, 14},
    {239, 18, 152, 14},
}};

// The lamps, one inside each button's area at its left end: 9 x 8 filled ovals.
inline constexpr std::array<AreaRect, 5> shpButton{{
    {108, 8, 9, 8},
    {120, 21, 9, 8},
    {131, 35, 9, 8},
    {230, 8, 9, 8},
    {241, 21, 9, 8},
}};

inline constexpr Rgb kLampOn{224, 224, 224};
inline constexpr Rgb kLampOff{64, 64, 64};

// The lamp colours the window starts with, before any code sets them: Day, Half columns
// and Waves lit; Night and Spotlight dark.
inline constexpr std::array<Rgb, 5> kInitialLampColours{{kLampOn, kLampOff, kLampOff, kLampOn, kLampOn}};

}  // namespace dunmarrow
