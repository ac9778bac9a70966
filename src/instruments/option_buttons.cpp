#include "instruments/option_buttons.h"

#include "shell/window_layout.h"

namespace dunmarrow {

std::array<Rgb, 5> LampColours(const frmTerrain& form) {
  auto lamp = [](bool on) { return on ? kLampOn : kLampOff; };
  return {lamp(!form.blnNight), lamp(form.blnNight), lamp(form.blnSpotlight), lamp(form.blnHalfColumns),
          lamp(form.blnWaves)};
}

std::array<LampSpec, 5> LampSpecs(const std::array<Rgb, 5>& colours) {
  std::array<LampSpec, 5> lamps{};
  for (std::size_t i = 0; i < lamps.size(); ++i) {
    const AreaRect& r = shpButton[i];
    lamps[i] = LampSpec{r.left, r.top, r.width, r.height, colours[i]};
  }
  return lamps;
}

void lblButton_Click(frmTerrain& form, Platform& platform, Integer index) {
  switch (index) {
    case 0:
      form.blnNight = false;
      form.blnSpotlight = false;
      break;
    case 1:
      form.blnNight = true;
      form.blnSpotlight = false;
      break;
    case 2:
      form.blnNight = true;
      form.blnSpotlight = !form.blnSpotlight;
      break;
    case 3:
      form.blnHalfColumns = !form.blnHalfColumns;
      break;
    case 4:
      form.blnWaves = !form.blnWaves;
      break;
    default:
      break;
  }
  const std::array<LampSpec, 5> lamps = LampSpecs(LampColours(form));
  platform.SetLamps(lamps);
}

}  // namespace dunmarrow
