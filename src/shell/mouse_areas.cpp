#include "shell/mouse_areas.h"

#include "instruments/option_buttons.h"
#include "shell/arithmetic.h"
#include "shell/window_layout.h"

namespace dunmarrow {

int AreaAt(Long x, Long y) {
  if (lblMove.Contains(x, y)) return MouseAreas::kMove;
  for (int i = static_cast<int>(lblButton.size()) - 1; i >= 0; --i) {
    if (lblButton[static_cast<std::size_t>(i)].Contains(x, y)) return i;
  }
  return MouseAreas::kNone;
}

void lblMove_MouseDown(frmTerrain& form, Platform& platform, Integer button) {
  if (button != kLeftButton) return;
  form.ptDrag = platform.CursorPosition();
  const Point window = platform.WindowPosition();
  form.lngDragLeft = window.x;
  form.lngDragTop = window.y;
}

void lblMove_MouseMove(frmTerrain& form, Platform& platform, Integer buttons) {
  if (buttons != kLeftButton) return;
  const Point p = platform.CursorPosition();
  platform.MoveWindow(Point{WrappingAdd(form.lngDragLeft, WrappingAdd(p.x, -form.ptDrag.x)),
                            WrappingAdd(form.lngDragTop, WrappingAdd(p.y, -form.ptDrag.y))});
}

void HandleMouseEvent(Viewer& viewer, const WindowEvent& event) {
  MouseAreas& m = viewer.mouse;
  const int under = AreaAt(event.x, event.y);
  switch (event.kind) {
    case WindowEvent::Kind::MouseDown: {
      if (!m.capturing) {
        m.capturing = true;
        m.captured = under;
        m.clickArmed = false;
        viewer.platform.CaptureMouse(true);
      }
      if (m.captured == MouseAreas::kMove) {
        lblMove_MouseDown(viewer.form, viewer.platform, event.button);
      } else if (m.captured >= 0 && event.button == kLeftButton) {
        m.clickArmed = true;
      }
      break;
    }
    case WindowEvent::Kind::MouseMove: {
      const int target = m.capturing ? m.captured : under;
      viewer.platform.SetCursorShape(target == MouseAreas::kMove ? CursorShape::Move : CursorShape::Arrow);
      if (target == MouseAreas::kMove) lblMove_MouseMove(viewer.form, viewer.platform, event.buttonsHeld);
      break;
    }
    case WindowEvent::Kind::MouseUp: {
      if (!m.capturing) break;
      if (m.captured >= 0 && m.captured != MouseAreas::kMove && event.button == kLeftButton) {
        if (m.clickArmed && under == m.captured) {
          lblButton_Click(viewer.form, viewer.platform, static_cast<Integer>(m.captured));
        }
        m.clickArmed = false;
      }
      if (event.buttonsHeld == 0) {
        m.capturing = false;
        m.captured = MouseAreas::kNone;
        viewer.platform.CaptureMouse(false);
      }
      break;
    }
    case WindowEvent::Kind::CloseRequest:
      break;
  }
}

}  // namespace dunmarrow
