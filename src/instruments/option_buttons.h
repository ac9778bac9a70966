// The five option buttons and their lamps.
//
//   index  button        effect of a click                          lamp lit when
//   0      Day           blnNight off, blnSpotlight off             blnNight off
//   1      Night         blnNight on,  blnSpotlight off             blnNight on
//   2      Spotlight     blnNight on,  blnSpotlight inverted        blnSpotlight on
//   3      Half columns  blnHalfColumns inverted                    blnHalfColumns on
//   4      Waves         blnWaves inverted                          blnWaves on
//
// So Spotlight clicked twice from Day gives Night, not Day. The lamps hold no state of
// their own: every click refreshes all five from the flags.
#pragma once

#include <array>

#include "platform/platform.h"
#include "shell/frm_terrain.h"

namespace dunmarrow {

// The lamp colours the flags call for, lamps 0 to 4.
std::array<Rgb, 5> LampColours(const frmTerrain& form);

// The lamps as the window draws them: the layout's ovals in the given colours.
std::array<LampSpec, 5> LampSpecs(const std::array<Rgb, 5>& colours);

// The Click event of lblButton: changes the flags by the table above (an index outside
// 0 to 4 changes none), then refreshes all five lamps, in index order.
void lblButton_Click(frmTerrain& form, Platform& platform, Integer index);

}  // namespace dunmarrow
