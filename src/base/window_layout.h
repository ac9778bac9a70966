// The window's fixed look, in one place: its size and shape, where the view sits, the
// drag area, the option buttons with their lamps and the frame-rate meter's bars.
// Positions are window pixels, x to the right and y downward from the window's top-left
// corner, laid out for a display of 96 dots per inch. The viewer lays its controls out
// from here, the world generator paints the skin under them from here, and the tests
// look for them here.
#pragma once

#include <array>
#include <cstddef>

#include "base/types.h"

namespace dunmarrow {

inline constexpr char kWindowTitle[] = "Dunmarrow Demo";
inline constexpr Long kWindowWidth = 500;
inline constexpr Long kWindowHeight = 420;
inline constexpr Long kCornerEllipse = 16;  // width and height of each corner's ellipse

struct AreaRect {
  Long left, top, width, height;
  constexpr Long Right() const { return left + width; }   // first column past the area
  constexpr Long Bottom() const { return top + height; }  // first row past the area
  constexpr bool Contains(Long x, Long y) const { return x >= left && x < Right() && y >= top && y < Bottom(); }
};

// The view: the back buffer, 480 x 360, shown unscaled with its top-left pixel here.
inline constexpr AreaRect kView{10, 50, 480, 360};

// The drag area in the top-left corner; the cursor over it is the four-headed move arrow.
inline constexpr AreaRect lblMove{5, 5, 86, 41};

// ---- The option buttons -----------------------------------------------------------------
// Each button is a transparent click area over the skin, whose caption the skin paints
// right of the lamp; the lamp is a 9 x 8 filled oval inside the area at its left end,
// drawn by the viewer. What a click does and when the lamp is lit is the button's action
// (instruments/option_buttons.h). Buttons 0 and 1 share the row y = 17 and buttons 3 and
// 4 the row y = 18; there the later button in the table, laid over the other, takes the
// click.
enum class ButtonAction : std::uint8_t { Day, Night, Spotlight, HalfColumns, Waves };

struct OptionButton {
  const char* caption;
  AreaRect area;      // lblButton: where it takes the mouse
  AreaRect lamp;      // shpButton: the oval's box
  bool initiallyLit;  // the lamp's colour in the layout, before any code sets it
  ButtonAction action;
};

inline constexpr Rgb kLampOn{224, 224, 224};
inline constexpr Rgb kLampOff{64, 64, 64};

inline constexpr std::array<OptionButton, 5> kOptionButtons{{
    {"Day", {105, 4, 110, 14}, {108, 8, 9, 8}, true, ButtonAction::Day},
    {"Night", {116, 17, 110, 14}, {120, 21, 9, 8}, false, ButtonAction::Night},
    {"Spotlight", {128, 31, 110, 14}, {131, 35, 9, 8}, false, ButtonAction::Spotlight},
    {"Half columns", {228, 5, 152, 14}, {230, 8, 9, 8}, true, ButtonAction::HalfColumns},
    {"Waves", {239, 18, 152, 14}, {241, 21, 9, 8}, true, ButtonAction::Waves},
}};
inline constexpr std::size_t kButtonCount = kOptionButtons.size();

// One value per button, in the table's order: lamp colours, lamp boxes, areas.
template <typename T>
using PerButton = std::array<T, kButtonCount>;

// The control arrays, indexed from 0 like the buttons.
inline constexpr PerButton<AreaRect> lblButton = [] {
  PerButton<AreaRect> areas{};
  for (std::size_t i = 0; i < kButtonCount; ++i) areas[i] = kOptionButtons[i].area;
  return areas;
}();
inline constexpr PerButton<AreaRect> shpButton = [] {
  PerButton<AreaRect> lamps{};
  for (std::size_t i = 0; i < kButtonCount; ++i) lamps[i] = kOptionButtons[i].lamp;
  return lamps;
}();
inline constexpr PerButton<Rgb> kInitialLampColours = [] {
  PerButton<Rgb> colours{};
  for (std::size_t i = 0; i < kButtonCount; ++i) colours[i] = kOptionButtons[i].initiallyLit ? kLampOn : kLampOff;
  return colours;
}();

// ---- The frame-rate meter ---------------------------------------------------------------
// 28 bars, bar i a one-pixel column at x = 432 + 2i (432 to 486), each a background line
// from the base row up to the top row and a value line from the base row up by half the
// bar's sample; the odd columns between the bars are not drawn on.
inline constexpr Long kMeterBars = 28;
inline constexpr Long kMeterFirstX = 432;
inline constexpr Long kMeterBarSpacing = 2;
inline constexpr Long kMeterBaseY = 40;
inline constexpr Long kMeterTopY = 13;
// The box the bars take: x 432 to 486, y 13 to 40.
inline constexpr AreaRect kMeterBox{kMeterFirstX, kMeterTopY, kMeterBarSpacing*(kMeterBars - 1) + 1,
                                    kMeterBaseY - kMeterTopY + 1};

}  // namespace dunmarrow
