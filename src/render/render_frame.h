// RenderFrame: one frame of the view, composed in the back buffer and shown in the
// window. The stages run strictly in this order, each finished before the next begins:
//   1. lay bytBuffer over the back buffer's pixel memory
//   2. sky (render/sky.h)
//   3. terrain (render/terrain_caster.h), with bytColumnTop made afresh, all zero
//   4. half columns, only when blnHalfColumns is on (render/half_columns.h)
//   5. banner, only while lngFrame is below 360 (render/banner.h)
//   6. present: the buffer copied to the window at (10, 50)
//   7. release bytBuffer (frees nothing: the bitmap keeps its memory)
// Called by the frame loop once per pass, after the camera has moved, and by the frame
// benchmark (bench/render_bench.cpp). It reads the state and writes only the back buffer,
// the window and bytColumnTop.
#pragma once

#include "base/frm_terrain.h"
#include "platform/platform.h"
#include "render/back_buffer.h"
#include "render/terrain_stage.h"

namespace dunmarrow {

// `bytColumnTop` is the per-frame record of the caster's row counts; the caller keeps
// its storage so that the record of the last frame can be looked at after the call.
// `terrain` runs stages 3 and 4 and keeps what they reuse from frame to frame.
void RenderFrame(const frmTerrain& form, Platform& platform, ColumnTops bytColumnTop, TerrainStage& terrain);

}  // namespace dunmarrow
