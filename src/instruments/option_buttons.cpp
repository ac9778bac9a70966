/*
 * Applies a clicked button's action to the form's flags and shows the result in the lamps. A click
 * enters at lblButton_Click, which changes the flags through ApplyButtonAction; LampColours then
 * asks LampLit about each button, and LampSpecs pairs the colours with the layout's ovals. The
 * flags must change before the colours are worked out, or the lamps would show the state before
 * the click.
 */
#include "instruments/option_buttons.h"

namespace dunmarrow {

void ApplyButtonAction(frmTerrain& form, ButtonAction action) {
  switch (action) {
    case ButtonAction::Day:
      form.blnNight = false;
      form.blnSpotlight = false;
      break;
    case ButtonAction::Night:
      form.blnNight = true;
      form.blnSpotlight = false;
      break;
    case ButtonAction::Spotlight:
      form.blnNight = true;
      form.blnSpotlight = !form.blnSpotlight;
      break;
    case ButtonAction::HalfColumns:
      form.blnHalfColumns = !form.blnHalfColumns;
      break;
    case ButtonAction::Waves:
      form.blnWaves = !form.blnWaves;
      break;
  }
}

bool LampLit(const frmTerrain& form, ButtonAction action) {
  switch (action) {
    case ButtonAction::Day:
      return LightingOf(form) == Lighting::Day;
    case ButtonAction::Night:
      return LightingOf(form) != Lighting::Day;
    case ButtonAction::Spotlight:
      return LightingOf(form) == Lighting::Spotlight;
    case ButtonAction::HalfColumns:
      return form.blnHalfColumns;
    case ButtonAction::Waves:
      return form.blnWaves;
  }
  // Reached only by a value that is none of the actions above; such a lamp stays dark.
  return false;
}

PerButton<Rgb> LampColours(const frmTerrain& form) {
  PerButton<Rgb> colours{};
  for (std::size_t i = 0; i < kButtonCount; ++i)
    colours[i] = LampLit(form, kOptionButtons[i].action) ? kLampOn : kLampOff;
  return colours;
}

PerButton<LampSpec> LampSpecs(const PerButton<Rgb>& colours) {
  PerButton<LampSpec> lamps{};
  for (std::size_t i = 0; i < kButtonCount; ++i) {
    // Index i means the same button in colours, shpButton and kOptionButtons, so the three must
    // keep one order.
    const AreaRect& r = shpButton[i];
    lamps[i] = LampSpec{r.left, r.top, r.width, r.height, colours[i]};
  }
  return lamps;
}

void lblButton_Click(frmTerrain& form, Platform& platform, Integer index) {
  if (index >= 0 && static_cast<std::size_t>(index) < kButtonCount) {
    ApplyButtonAction(form, kOptionButtons[static_cast<std::size_t>(index)].action);
  }
  platform.SetLamps(LampSpecs(LampColours(form)));
}

}  // namespace dunmarrow
