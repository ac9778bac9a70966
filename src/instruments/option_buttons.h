// The option buttons and their lamps. The buttons themselves (caption, click area, lamp,
// initial lamp, action) are one table, kOptionButtons in base/window_layout.h; here is
// what each action does:
//
//   action        effect of a click                          lamp lit when
//   Day           blnNight off, blnSpotlight off             the lighting is Day
//   Night         blnNight on,  blnSpotlight off             the lighting is Night or Spotlight
//   Spotlight     blnNight on,  blnSpotlight inverted        the lighting is Spotlight
//   HalfColumns   blnHalfColumns inverted                    blnHalfColumns on
//   Waves         blnWaves inverted                          blnWaves on
//
// So Spotlight clicked twice from Day gives Night, not Day. The lamps hold no state of
// their own: every click refreshes all of them from the flags.
#pragma once

#include <array>

#include "base/frm_terrain.h"
#include "base/window_layout.h"
#include "platform/platform.h"

namespace dunmarrow {

// The effect of one action on the flags.
void ApplyButtonAction(frmTerrain& form, ButtonAction action);

// Whether the lamp of a button with this action is lit in this state.
bool LampLit(const frmTerrain& form, ButtonAction action);

// The lamp colours the flags call for, one per button.
PerButton<Rgb> LampColours(const frmTerrain& form);

// The lamps as the window draws them: the layout's ovals in the given colours.
PerButton<LampSpec> LampSpecs(const PerButton<Rgb>& colours);

// The Click event of lblButton: applies the button's action (an index outside the table
// changes nothing), then refreshes every lamp, in index order.
void lblButton_Click(frmTerrain& form, Platform& platform, Integer index);

}  // namespace dunmarrow
