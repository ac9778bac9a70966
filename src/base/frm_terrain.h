// The viewer state record: the one window `frmTerrain` and every value of the program that
// lives longer than one event routine. Every subsystem reads and writes these fields
// directly by name; there are no accessors.
//
// Every field is zero (empty arrays, null handles, off flags) until the Load event sets it
// (shell/lifecycle.h gives the order of the Load steps). Arrays are made once, in Load,
// keep their size for the whole run and are owned by the record until the program ends.
//
// Coordinates: map positions are in cells; a map cell (x, y) has index y * lngMapSize + x,
// with y counted from the bottom row of the height-map picture. Headings are in 1/360
// radian: screen column c looks along the angle (lngHeading + c) / 360 radians.
#pragma once

#include <vector>

#include "base/types.h"

namespace dunmarrow {

// One map cell of height 0 in the height map: a water cell (assets/water.h).
struct WaterCell {
  Long lngIndex = 0;  // index into bytHeight
  // Offset into the wave table. The rule that computes it gives values above 255 on the
  // upper rows of a 512 map and on larger maps; the field is wide enough to keep every
  // value, so no water cell's phase is cut to its low byte.
  Long bytPhase = 0;
};

struct frmTerrain {
  // --- window drag (shell/mouse_areas.h) ---------------------------------------------
  Point ptDrag;          //  1 cursor position, screen pixels, when the last drag began; (0, 0) until then
  Long lngDragLeft = 0;  //  2 window left edge, screen pixels, when the last drag began
  Long lngDragTop = 0;   //  3 window top edge, screen pixels, when the last drag began

  // --- back buffer (render/back_buffer.h) ---------------------------------------------
  BitmapInfo bmiBuffer{};         //  4 480 x 360, 24 bits, bottom-up; read for the view's size everywhere
  Hdc hdcBuffer{};                //  5 memory device context holding the back buffer; state saved before selection
  Hbitmap hbmBuffer{};            //  6 the back buffer bitmap (a device-independent section)
  Byte* lngBufferBits = nullptr;  //  7 address of the back buffer's pixels, rows of 1440 bytes, bottom row first

  // --- pictures (assets/pictures.h) ---------------------------------------------------
  Hdc hdcSkyNight{};            //  8 memory device context holding the night sky; state saved before selection
  Hdc hdcSkyDay{};              //  9 memory device context holding the day sky; state saved before selection
  std::vector<Byte> bytColour;  // 10 colour map: blue, green, red of cell i at 3i..3i+2; one trailing 0
  std::vector<Byte> bytHeight;  // 11 height of cell i, 0..255, 0 = water; one trailing 0. Read-only after
                                //    Load: a water cell's height of the moment is its wave (assets/water.h)

  // --- water (assets/water.h) ---------------------------------------------------------
  std::vector<WaterCell> udtWater;    // 12 the water cells in ascending order of lngIndex; may be empty
  std::vector<Byte> bytWave;          // 13 wave heights 0..20 by phase, indices 0..360
  std::vector<Integer> intWaterSlot;  // 13a per block of 512 cells (index \ 512): the phase of its cells mod 360;
                                      //     made with udtWater, one entry more than the blocks of bytHeight
  std::vector<Byte> bytWaterNow;      // 13b 360 heights: every water cell whose phase is s mod 360 stands at
                                      //     entry s; all 0 until the first water step, which rewrites them

  // --- half columns (render/half_columns.h) -------------------------------------------
  std::vector<Byte> bytAverage;  // 14 rounded means: entry a * 256 + b is the mean of a and b

  // --- camera and steering (shell/frame_loop.h) ---------------------------------------
  Long lngMapSize = 0;  // 15 side of the square map in cells (width of the height map), power of two
  Long lngHeading = 0;  // 16 heading, 1/360 radian; 172800 after Load; +-9 per pass while turning;
                        //    moved back by 825,413,760 at the Long limits
  Single sngSpeed = 0;  // 17 map cells per pass; 1 after Load; one of 19 values from 0.199999928 to 2.00000024
  Single sngCamX = 0;   // 18 camera x in cells; lngMapSize / 1.1 after Load. Not wrapped, but moved
                        //    back by whole map sides once farther than 8192 cells from the origin
  Single sngCamY = 0;   // 19 camera y in cells; lngMapSize / 2 after Load; moved back like sngCamX

  // --- banners (render/banner.h) ------------------------------------------------------
  std::vector<Byte> bytBanner1;  // 20 pixels of the first banner, rows of 1080 bytes, bottom row first; one trailing 0
  std::vector<Byte> bytBanner2;  // 21 pixels of the second banner, same layout

  // --- frame count and meter (instruments/fps_meter.h) --------------------------------
  Long lngFrame = 0;                // 22 passes of the frame loop begun so far; the first frame drawn sees 1
  Long lngFps = 0;                  // 23 passes counted in the last meter window; 0 until the first update
  std::vector<Byte> bytFpsHistory;  // 24 the last 28 meter samples (one per bar), oldest at index 0

  // --- options (instruments/option_buttons.h) -----------------------------------------
  bool blnNight = false;        // 25 night sky and night shading; off after Load
  bool blnSpotlight = false;    // 26 spotlight variant of the night shading; off after Load
  bool blnWaves = false;        // 27 animated water; on after Load
  bool blnHalfColumns = false;  // 28 cast every second column and fill the others by means; on after Load
};

// The lighting mode: the pair (blnNight, blnSpotlight) seen as one of three states. The
// option buttons move between them; the sky, the terrain's shading and the lamps all
// read the mode from here. The pair (off, on) never arises (a Spotlight click always
// turns the night on); it would read as Day.
enum class Lighting : std::uint8_t { Day, Night, Spotlight };

inline Lighting LightingOf(const frmTerrain& form) {
  if (!form.blnNight) return Lighting::Day;
  return form.blnSpotlight ? Lighting::Spotlight : Lighting::Night;
}

// The frame loop's own values: they live as long as the loop and are not part of the record.
struct FrameLoop {
  Long lngPassTime = 0;          // clock reading at the top of the current pass
  Long lngFramesThisSecond = 0;  // passes since the last meter update, the current one included
  Long lngMeterTime = 0;         // lngPassTime of the pass that made the last meter update
  bool blnMeterStarted = false;  // false until the first update: lngMeterTime is unset till then
};

}  // namespace dunmarrow
