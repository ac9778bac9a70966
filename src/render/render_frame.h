// RenderFrame: one frame of the view, composed in the back buffer and shown in the
// window. The stages run strictly in this order, each finished before the next begins:
//   - bytBuffer laid over the back buffer's pixel memory
//   - the sky (render/sky.h)
//   - the terrain (render/terrain_caster.h), with bytColumnTop made afresh, all zero
//   - the half columns, only when blnHalfColumns is on (render/half_columns.h)
//   - the banner, only while lngFrame is below 360 (render/banner.h)
//   - the present: the buffer copied to the window at (10, 50)
//   - bytBuffer let go of (which frees nothing: the bitmap keeps its memory)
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
// `terrain` runs the terrain and half-column stages and keeps what they reuse from frame
// to frame.
void RenderFrame(const frmTerrain& form, Platform& platform, ColumnTops bytColumnTop, TerrainStage& terrain);

}  // namespace dunmarrow
