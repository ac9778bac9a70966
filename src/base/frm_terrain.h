// The viewer state record: the one window `frmTerrain` and every value of the program that
// lives longer than one event routine. Every subsystem reads and writes these fields
// directly by name; there are no accessors.
//
// Every field is zero (empty arrays, null handles, off flags) until the Load event sets it
// (shell/lifecycle.h gives the order in which Load sets them). Arrays are made once, in Load,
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
  // --- The window drag (shell/mouse_areas.h) ---------------------------------------
  // Where the last drag began, in screen pixels: (0, 0) until the first drag.
  Point ptDrag;          // the cursor
  Long lngDragLeft = 0;  // the window's left edge
  Long lngDragTop = 0;   // the window's top edge

  // --- The back buffer (render/back_buffer.h) ----------------------------------------
  // 480 x 360 pixels of 24 bits, bottom row first: the frame is drawn here and then shown
  // in the window. Its description gives the view's size to everyone who needs it.
  BitmapInfo bmiBuffer{};
  Hdc hdcBuffer{};                // the memory device context that holds it; its state is saved before
  Hbitmap hbmBuffer{};            // the bitmap itself, a device-independent section
  Byte* lngBufferBits = nullptr;  // its pixels: rows of 1440 bytes, bottom row first

  // --- The pictures (assets/pictures.h) ------------------------------------------------
  // The skies live on only inside their memory device contexts (each context's state is
  // saved before the sky is selected into it); the maps are copied into arrays, each
  // with one trailing 0 entry after the last cell.
  Hdc hdcSkyNight{};
  Hdc hdcSkyDay{};
  std::vector<Byte> bytColour;  // the colour map: blue, green, red of cell i at 3 * i, 3 * i + 1, 3 * i + 2
  std::vector<Byte> bytHeight;  // the height of cell i, 0 to 255, 0 for water. Read-only after Load: a
                                // water cell's height of the moment is its wave (assets/water.h)

  // --- The water (assets/water.h) ------------------------------------------------------
  std::vector<WaterCell> udtWater;  // the water cells in ascending order of lngIndex; may be empty
  std::vector<Byte> bytWave;        // the wave table: 361 heights, 0 to 20, indexed by phase 0 to 360
  // The phase slot of each block of 512 cells, the block of cell n being n / 512 (whole
  // numbers): the phase its cells share, modulo 360. Made with udtWater, with one entry
  // more than bytHeight has blocks.
  std::vector<Integer> intWaterSlot;
  // 360 heights: every water cell whose phase modulo 360 is s stands at entry s. All 0
  // until the first water step, which rewrites them.
  std::vector<Byte> bytWaterNow;

  // --- Half columns (render/half_columns.h) --------------------------------------------
  std::vector<Byte> bytAverage;  // rounded means: entry a * 256 + b is the mean of a and b

  // --- The camera and the steering (shell/frame_loop.h) --------------------------------
  Long lngMapSize = 0;  // the side of the square map in cells (the height map's width), a power of two
  // The heading in units of 1/360 radian: 172800 after Load; turned by kTurnStep a pass
  // while an arrow is held, and moved back by 825,413,760 at the limits of a Long.
  Long lngHeading = 0;
  // Map cells a pass: 1 after Load; one of 19 values from 0.199999928 to 2.00000024.
  Single sngSpeed = 0;
  // The camera, in map cells: lngMapSize / 1.1 and lngMapSize / 2 after Load. Not
  // wrapped, but moved back by whole map sides once farther than 8192 cells from the
  // origin (shell/frame_loop.h).
  Single sngCamX = 0;
  Single sngCamY = 0;

  // --- The banners (render/banner.h) ---------------------------------------------------
  // Each banner's pixels: rows of 1080 bytes (360 pixels), bottom row first, and one
  // trailing 0 entry.
  std::vector<Byte> bytBanner1;
  std::vector<Byte> bytBanner2;

  // --- The frame count and the meter (instruments/fps_meter.h) -------------------------
  Long lngFrame = 0;                // the passes of the frame loop begun so far; the first frame drawn sees 1
  Long lngFps = 0;                  // the passes counted in the last meter window; 0 until the first update
  std::vector<Byte> bytFpsHistory;  // the last 28 meter samples, one per bar, the oldest at index 0

  // --- The options (instruments/option_buttons.h) --------------------------------------
  bool blnNight = false;        // the night sky and the night shading; off after Load
  bool blnSpotlight = false;    // the spotlight kind of the night shading; off after Load
  bool blnWaves = false;        // the water's animation; on after Load
  bool blnHalfColumns = false;  // cast every second column and fill the others by means; on after Load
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
