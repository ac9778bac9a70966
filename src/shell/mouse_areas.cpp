/*
 * Turns mouse events into window drags and option clicks. HandleMouseEvent lets the first press of
 * a gesture choose the area that receives the rest, then passes the work to the lblMove handlers
 * or lblButton_Click. The capture lives in viewer.mouse, while the drag's starting point lives in
 * the form, written by a press and read by later moves.
 */
#include "shell/mouse_areas.h"

#include "base/arithmetic.h"
#include "base/window_layout.h"
#include "instruments/option_buttons.h"

namespace dunmarrow {

MouseArea AreaAt(Long x, Long y) {
  if (lblMove.Contains(x, y)) return MouseArea::Move();
  // Counting down lets the later button win an overlap: (120, 17) lies in buttons 0 and 1 and
  // gives 1.
  for (std::size_t i = kButtonCount; i-- > 0;) {
    if (lblButton[i].Contains(x, y)) return MouseArea::Button(i);
  }
  return MouseArea::None();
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
  // The shift is measured from the press, not the previous move, so skipped events lose nothing:
  // window left 100, press at 300, cursor at 340 give 140.
  platform.MoveWindow(Point{WrappingAdd(form.lngDragLeft, WrappingAdd(p.x, -form.ptDrag.x)),
                            WrappingAdd(form.lngDragTop, WrappingAdd(p.y, -form.ptDrag.y))});
}

void HandleMouseEvent(Viewer& viewer, const WindowEvent& event) {
  MouseAreas& m = viewer.mouse;
  const MouseArea under = AreaAt(event.x, event.y);
  using Kind = MouseArea::Kind;
  switch (event.kind) {
    case WindowEvent::Kind::MouseDown: {
      // A further press keeps the captured area, so a left press during a right one can still arm
      // the click.
      if (!m.capturing) {
        m.capturing = true;
        m.captured = under;
        m.clickArmed = false;
        viewer.platform.CaptureMouse(true);
      }
      if (m.captured.kind == Kind::Move) {
        lblMove_MouseDown(viewer.form, viewer.platform, event.button);
      } else if (m.captured.kind == Kind::Button && event.button == kLeftButton) {
        m.clickArmed = true;
      }
      break;
    }
    case WindowEvent::Kind::MouseMove: {
      const MouseArea target = m.capturing ? m.captured : under;
      viewer.platform.SetCursorShape(target.kind == Kind::Move ? CursorShape::Move : CursorShape::Arrow);
      if (target.kind == Kind::Move) lblMove_MouseMove(viewer.form, viewer.platform, event.buttonsHeld);
      break;
    }
    case WindowEvent::Kind::MouseUp: {
      if (!m.capturing) break;
      if (m.captured.kind == Kind::Button && event.button == kLeftButton) {
        // Comparing kind and index means a release over another button is no click.
        if (m.clickArmed && under == m.captured) {
          lblButton_Click(viewer.form, viewer.platform, static_cast<Integer>(m.captured.button));
        }
        m.clickArmed = false;
      }
      if (event.buttonsHeld == 0) {
        m.capturing = false;
        m.captured = MouseArea::None();
        viewer.platform.CaptureMouse(false);
      }
      break;
    }
    case WindowEvent::Kind::CloseRequest:
    case WindowEvent::Kind::Drop:
    case WindowEvent::Kind::KeepPicture:
      break;
  }
}

}  // namespace dunmarrow
