// The transparent mouse areas: capture, the window drag and the option clicks, driven by
// the plain mouse events the platform delivers.
#include <gtest/gtest.h>

#include "fixtures/memory_world.h"
#include "shell/frame_loop.h"
#include "shell/mouse_areas.h"

namespace dunmarrow {
namespace {

using testing::MemoryWorld;
using Kind = WindowEvent::Kind;

struct Mouse {
  MemoryWorld world;
  std::int16_t held = 0;
  Point cursor;  // screen pixels

  Mouse() { world.platform.MoveWindow(Point{200, 100}); }
  void Send(Kind kind, std::int16_t button) {
    const Point w = world.platform.WindowPosition();
    world.platform.SetCursor(cursor);
    world.platform.PushEvent(WindowEvent{kind, button, held, cursor.x - w.x, cursor.y - w.y});
    DoEvents(world.viewer);
  }
  void PlaceAt(Long windowX, Long windowY) {
    const Point w = world.platform.WindowPosition();
    cursor = {w.x + windowX, w.y + windowY};
  }
  void Down(std::int16_t b, Long windowX, Long windowY) {
    PlaceAt(windowX, windowY);
    held = static_cast<std::int16_t>(held | b);
    Send(Kind::MouseDown, b);
  }
  void DownHere(std::int16_t b) {
    held = static_cast<std::int16_t>(held | b);
    Send(Kind::MouseDown, b);
  }
  void Up(std::int16_t b) {
    held = static_cast<std::int16_t>(held & ~b);
    Send(Kind::MouseUp, b);
  }
  void MoveBy(Long dx, Long dy) {
    cursor = {cursor.x + dx, cursor.y + dy};
    Send(Kind::MouseMove, 0);
  }
  Point WindowAt() { return world.platform.WindowPosition(); }
};

TEST(Drag, TheWindowKeepsThePressOffsetFromTheCursor) {
  Mouse m;
  m.Down(kLeftButton, 20, 20);
  for (int step = 0; step < 10; ++step) m.MoveBy(10, -5);
  EXPECT_EQ(m.WindowAt(), (Point{300, 50}));
  EXPECT_EQ(m.world.form().ptDrag, (Point{220, 120}));
  EXPECT_EQ(m.world.form().lngDragLeft, 200);
  EXPECT_EQ(m.world.form().lngDragTop, 100);
  // Capture: a fast move far outside the drag area and the window still follows.
  m.MoveBy(-900, 400);
  EXPECT_EQ(m.WindowAt(), (Point{-600, 450})) << "nothing limits the position";
  m.Up(kLeftButton);
  m.MoveBy(30, 30);
  EXPECT_EQ(m.WindowAt(), (Point{-600, 450})) << "released: the drag is over";
}

TEST(Drag, OnlyTheLeftButtonAloneDrags) {
  for (std::int16_t button : {kRightButton, kMiddleButton}) {
    Mouse m;
    m.Down(button, 20, 20);
    m.MoveBy(100, 50);
    m.Up(button);
    EXPECT_EQ(m.WindowAt(), (Point{200, 100})) << button;
  }
  // A right press during a drag holds the window still; once released the window jumps
  // back to the cursor with the first press's offset.
  Mouse m;
  m.Down(kLeftButton, 20, 20);
  m.MoveBy(10, 0);
  EXPECT_EQ(m.WindowAt(), (Point{210, 100}));
  m.DownHere(kRightButton);
  m.MoveBy(40, 40);
  EXPECT_EQ(m.WindowAt(), (Point{210, 100}));
  m.Up(kRightButton);
  m.MoveBy(0, 0);
  EXPECT_EQ(m.WindowAt(), (Point{250, 140}));
}

TEST(Drag, ThePressOutsideTheDragAreaMovesNothing) {
  Mouse m;
  m.Down(kLeftButton, 300, 300);  // in the view
  m.MoveBy(10, 10);
  EXPECT_EQ(m.WindowAt(), (Point{200, 100}));
}

TEST(Clicks, APressAndReleaseOverTheSameButtonClicksIt) {
  struct Case {
    Long downX, downY, upX, upY;
    std::int16_t button;
    bool night;
  };
  for (const Case c : {Case{170, 24, 170, 24, kLeftButton, true},     // Night
                       Case{122, 25, 122, 25, kLeftButton, true},     // on the Night lamp
                       Case{170, 24, 170, 10, kLeftButton, false},    // released over Day
                       Case{170, 24, 170, 24, kRightButton, false},   // right button
                       Case{170, 17, 170, 17, kLeftButton, true}}) {  // the row shared with Day
    Mouse m;
    m.Down(c.button, c.downX, c.downY);
    m.PlaceAt(c.upX, c.upY);
    m.Up(c.button);
    EXPECT_EQ(m.world.form().blnNight, c.night) << c.downX << "," << c.downY << " -> " << c.upX << "," << c.upY;
  }
}

TEST(Clicks, CaptureEndsOnlyWhenTheLastButtonIsReleased) {
  Mouse m;
  m.Down(kLeftButton, 170, 24);
  EXPECT_TRUE(m.world.platform.MouseCaptured());
  m.Down(kRightButton, 170, 24);
  m.Up(kRightButton);
  EXPECT_TRUE(m.world.platform.MouseCaptured());
  m.Up(kLeftButton);
  EXPECT_FALSE(m.world.platform.MouseCaptured());
  EXPECT_TRUE(m.world.form().blnNight);
}

TEST(Cursor, TheMoveArrowShowsOverTheDragArea) {
  Mouse m;
  m.PlaceAt(40, 30);
  m.MoveBy(0, 0);
  EXPECT_EQ(m.world.platform.Cursor(), CursorShape::Move);
  m.MoveBy(200, 200);
  EXPECT_EQ(m.world.platform.Cursor(), CursorShape::Arrow);
}

}  // namespace
}  // namespace dunmarrow
