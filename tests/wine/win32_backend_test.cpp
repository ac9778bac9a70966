// The Windows backend on the real user32 and gdi32 (run under wine, on a virtual X
// display): what it paints agrees with the window's description in
// platform/software/window_image.h, and its device contexts, bitmaps, window and messages behave
// as platform/platform.h says.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/window_layout.h"
#include "instruments/option_buttons.h"
#include "platform/host/host_paths.h"
#include "platform/software/window_image.h"
#include "platform/win32/gdi_painting.h"
#include "platform/win32/win32_platform.h"
#include "fixtures/baseline_jpeg.h"

namespace dunmarrow {
namespace {

using win32::Win32Platform;

// A top-down 32-bit surface in a memory device context, read back pixel by pixel.
class Surface {
 public:
  // The constructor leaves a surface ready to paint on: the bitmap is selected into the context,
  // filled with one colour and flushed, so At can tell painted pixels from untouched ones.
  Surface(int width, int height, COLORREF fill) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height asks GDI for a top-down section, so row 0 of the memory is y = 0 and At
    // can index with y directly. With a positive height the rows would come out upside down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    // The bitmap the new context came with is kept, because the destructor has to select it back
    // before it can delete ours.
    old_ = SelectObject(dc_, bitmap_);
    const HBRUSH brush = CreateSolidBrush(fill);
    RECT all{0, 0, width, height};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
    // GDI may batch drawing calls, while the section's memory is read directly. Flushing finishes
    // the fill before the pixels are looked at, and At flushes again for whatever was painted
    // later.
    GdiFlush();
  }
  // The order matters: the section leaves the context first, then it is deleted, then the context
  // itself. A bitmap should not be deleted while a context still has it selected.
  ~Surface() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC Dc() const { return dc_; }
  // Reads one pixel with no bounds check, so x and y must lie inside the surface. A 32-bit row
  // needs no padding, which is why the width alone is the stride. The value is laid out as
  // 0x00RRGGBB: RGB(10, 200, 30) is stored as 0x000AC81E, and the shifts by 16, 8 and 0 give back
  // 10, 200 and 30.
  Rgb At(int x, int y) const {
    GdiFlush();
    const std::uint32_t p = bits_[static_cast<std::size_t>(y) * width_ + x];
    return Rgb{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
  }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

constexpr Rgb kWhite{255, 255, 255};

// The lamp as painted: one string per row, '#' where the lamp's colour is.
std::vector<std::string> PaintedLamp(const LampSpec& lamp, const Surface& s) {
  std::vector<std::string> rows;
  // Both loops run one pixel past the lamp's box on either side, so paint that spills over shows
  // up. A 9 x 8 lamp gives 10 strings of 11 characters. The box must therefore lie at least one
  // pixel inside the surface.
  for (int y = lamp.top - 1; y <= lamp.top + lamp.height; ++y) {
    std::string row;
    for (int x = lamp.left - 1; x <= lamp.left + lamp.width; ++x) {
      const Rgb p = s.At(x, y);
      row += p == lamp.fill ? '#' : p == kWhite ? '.' : '?';  // '?': an outline or a blend
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(Win32Painting, LampsAreFilledOvalsOfExactlyTheLampsSize) {
  // The program's five lamps (9 x 8) and two other sizes, each with a one-pixel margin.
  struct Case {
    LampSpec lamp;
    std::vector<std::string> rows;
  };
  const std::vector<std::string> nineByEight = {
      "...........", "....###....", "..#######..", ".#########.", ".#########.",
      ".#########.", ".#########.", "..#######..", "....###....", "...........",
  };
  std::vector<Case> cases;
  // The fill is left empty here because the loop below gives the cases a common colour before
  // painting.
  for (const AreaRect& r : shpButton) cases.push_back({LampSpec{r.left, r.top, r.width, r.height, {}}, nineByEight});
  cases.push_back(
      {LampSpec{30, 40, 5, 5, {}}, {".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", "......."}});
  for (Case& c : cases) {
    c.lamp.fill = Rgb{10, 200, 30};
    // A fresh white surface for each case keeps an earlier lamp out of the picture. It has to hold
    // the lamp and its margin: the 5 x 5 lamp at (30, 40) is read up to column 35 and row 45.
    Surface s(400, 64, RGB(255, 255, 255));
    win32::PaintLamp(s.Dc(), c.lamp);
    const std::vector<std::string> painted = PaintedLamp(c.lamp, s);
    // The rows are joined into one text for the failure message, so a wrong shape can be seen at a
    // glance.
    std::string picture;
    for (const std::string& row : painted) picture += "\n" + row;
    EXPECT_EQ(painted, c.rows) << "lamp " << c.lamp.width << " x " << c.lamp.height << " at (" << c.lamp.left << ", "
                               << c.lamp.top << "):" << picture;
  }
}

// The table follows one rule: the start row is covered and the end is not. Going up from 40 to
// 26.5 covers the rows greater than 26.5, so 27 to 40, and ending at 26 gives the same rows. Going
// down from 10 to 20.5 covers the rows from 10 that are less than 20.5, so 10 to 20.
TEST(Win32Painting, LinesCoverTheRowsOfAWindowLine) {
  struct Case {
    WindowLine line;
    int firstRow, lastRow;  // rows covered, inclusive; first > last: none
  };
  const Rgb c{192, 192, 192};
  const Case cases[] = {
      {{432, 40, 432, 13, c}, 14, 40},    // the meter's background bar
      {{434, 40, 434, 39.5, c}, 40, 40},  // a sample of 1: the half row is not covered
      {{436, 40, 436, 40, c}, 1, 0},      // a sample of 0 draws nothing
      {{438, 40, 438, 26.5, c}, 27, 40},   {{440, 40, 440, 26, c}, 27, 40},
      {{442, 5, 442, -7.5, c}, 0, 5},     // clipped at the top edge
      {{444, 10, 444, 20.5, c}, 10, 20},  // downward: the start row on, the end row not
      {{446.5, 30, 446.5, 28, c}, 29, 30},
  };
  for (const Case& k : cases) {
    Surface s(500, 60, RGB(0, 0, 0));
    win32::DrawLine(s.Dc(), k.line);
    // GDI's result and the WindowImage description are both held to the same table rather than to
    // each other, so a failure shows which of the two departs from it.
    WindowImage described;
    described.Resize(500, 60);
    described.DrawLine(k.line);
    // The cast drops the fraction, so the line at 446.5 is expected in column 446.
    const int x = static_cast<int>(k.line.x0);
    for (int y = 0; y < s.Height(); ++y) {
      // For the empty case, first row 1 and last row 0, no y meets both conditions, so the whole
      // column must stay black.
      const bool covered = y >= k.firstRow && y <= k.lastRow;
      EXPECT_EQ(s.At(x, y) == c, covered) << "line to " << k.line.y1 << ", row " << y;
      EXPECT_EQ(described.PixelAt(x, y) == c, covered) << "described line to " << k.line.y1 << ", row " << y;
    }
    // The columns on both sides must still have the surface's black, which holds the line to a
    // width of one pixel. A pen that is wider or blends at its edges would fail here.
    for (int y = 0; y < s.Height(); ++y) {
      EXPECT_EQ(s.At(x - 1, y), Rgb{}) << "left of the line, row " << y;
      EXPECT_EQ(s.At(x + 1, y), Rgb{}) << "right of the line, row " << y;
    }
  }
}

TEST(Win32Painting, APaintIsBlackThenTheSkinThenTheLamps) {
  Surface skin(20, 10, RGB(50, 60, 70));
  // The window starts white so that the black checked beside and below the skin must come from the
  // paint itself and cannot be left over from the surface.
  Surface window(30, 16, RGB(255, 255, 255));
  const LampSpec lamp{2, 1, 9, 8, Rgb{224, 224, 224}};
  win32::PaintWindowArea(window.Dc(), RECT{0, 0, 30, 16}, skin.Dc(), 20, 10, std::span(&lamp, 1));
  EXPECT_EQ(window.At(19, 9), (Rgb{50, 60, 70}));  // the skin's last pixel
  EXPECT_EQ(window.At(20, 9), Rgb{});              // right of the skin: black
  EXPECT_EQ(window.At(0, 10), Rgb{});              // below it
  EXPECT_EQ(window.At(29, 15), Rgb{});
  EXPECT_EQ(window.At(6, 5), lamp.fill);          // the lamp's middle
  EXPECT_EQ(window.At(2, 1), (Rgb{50, 60, 70}));  // its box's corner is not part of the oval
}

// ---- The backend itself ---------------------------------------------------------------

class Backend : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string fault;
    // A failed ASSERT in SetUp makes gtest skip the test's body, so the tests can use platform_
    // without checking it. gtest builds a new fixture object for each test, so each one gets its
    // own window and event queue.
    platform_ = Win32Platform::Create(WindowRequest{kWindowWidth, kWindowHeight, ExecutableFolder().folder}, fault);
    ASSERT_TRUE(platform_) << fault;
  }
  // Processes messages until none is waiting; returns the events in order.
  std::vector<WindowEvent> Drain() {
    std::vector<WindowEvent> events;
    // PollEvent hands out what ProcessMessages has gathered, so the messages must be processed
    // first. Tests also call this just to get pending paints done or to throw away events left
    // from creating and sizing the window.
    platform_->ProcessMessages();
    WindowEvent e;
    while (platform_->PollEvent(e)) events.push_back(e);
    return events;
  }
  std::unique_ptr<Win32Platform> platform_;
};

// Describes a 24-bit bitmap. The positive height makes it bottom-up, so the first row in memory is
// the lowest one on the screen, and 40 is the size of a BITMAPINFOHEADER in bytes.
BitmapInfo ViewInfo(Long width, Long height) {
  BitmapInfo info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  return info;
}

bool BitmapAlive(Hbitmap b) {
  BITMAP description;
  // GetObjectW returns zero when the handle does not name an existing object, so it serves as a
  // test for deletion without touching the pixels.
  return GetObjectW(reinterpret_cast<HBITMAP>(static_cast<std::uintptr_t>(b)), sizeof description, &description) != 0;
}

// The platform's handle carries the value of the native one. Converting it back lets the tests ask
// GDI directly instead of relying on the backend's own answers.
HDC Native(Hdc h) { return reinterpret_cast<HDC>(static_cast<std::uintptr_t>(h)); }

TEST_F(Backend, TheBackBufferIsABottomUpSectionDrawnTopDown) {
  Platform& p = *platform_;
  const Hdc dc = p.CreateCompatibleDc(p.WindowDc());
  ASSERT_NE(dc, Hdc::null);
  // The state is saved while the context still has its original bitmap. The RestoreDc at the end
  // depends on this to take the buffer out again.
  p.SaveDc(dc);
  Byte* bits = nullptr;
  const Hbitmap buffer = p.CreateDibSection(dc, ViewInfo(480, 360), &bits);
  ASSERT_NE(buffer, Hbitmap::null);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(p.SelectBitmap(dc, buffer), Hbitmap::null);  // a fresh context held none

  const BitmapDescription d = p.DescribeBitmap(buffer);
  EXPECT_EQ(d.bmWidth, 480);
  EXPECT_EQ(d.bmHeight, 360);
  // 480 pixels of three bytes are 1440 bytes, already a multiple of four, so these rows have no
  // padding.
  EXPECT_EQ(d.bmWidthBytes, 1440);
  EXPECT_EQ(d.bmBits, bits);

  // Memory row 0 is the bottom row: the drawing operations see it as y = 359.
  bits[0] = 1, bits[1] = 2, bits[2] = 3;                           // (0, bottom): blue 1, green 2, red 3
  // Row 359 in memory is the top row, and column 5 starts 15 bytes into it. The bytes run blue,
  // green, red: 9 goes to blue and 7 to red, while green is left alone, hence RGB(7, 0, 9) below.
  bits[359 * 1440 + 3 * 5] = 9, bits[359 * 1440 + 3 * 5 + 2] = 7;  // (5, top)
  EXPECT_EQ(GetPixel(Native(dc), 0, 359), RGB(3, 2, 1));
  EXPECT_EQ(GetPixel(Native(dc), 5, 0), RGB(7, 0, 9));

  // A copy between two memory contexts, addressed top-down on both sides.
  const Hdc sky = p.CreateCompatibleDc(p.WindowDc());
  p.SaveDc(sky);
  Byte* skyBits = nullptr;
  const Hbitmap skyPicture = p.CreateDibSection(sky, ViewInfo(960, 300), &skyBits);
  p.SelectBitmap(sky, skyPicture);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 960; ++x) {
      // Each sky pixel records its own source position. The column needs more than eight bits, so
      // it is split over blue and green: 487 becomes 231 and 1. Red holds the row modulo 256, so
      // row 299 gives 43. The 299 - y turns the top-down row into its place in memory.
      Byte* px = skyBits + (299 - y) * 2880 + 3 * x;
      px[0] = static_cast<Byte>(x), px[1] = static_cast<Byte>(x >> 8), px[2] = static_cast<Byte>(y);
    }
  }
  // The copy is 473 columns wide and starts at source column 487, so it ends exactly at the sky's
  // right edge: target column 472 takes source column 959.
  p.BitBlt(dc, 0, 0, 480 - 7, 300, sky, 487, 0);
  for (const auto& [x, y] : {std::pair{0, 0}, {472, 0}, {0, 299}, {100, 150}}) {
    const Byte* px = bits + (359 - y) * 1440 + 3 * x;
    EXPECT_EQ(px[0] | (px[1] << 8), 487 + x) << x << ", " << y;
    EXPECT_EQ(px[2], static_cast<Byte>(y)) << x << ", " << y;
  }
  // Column 473 and row 300 are the first ones outside the copied area, so a copy that is one pixel
  // too large is caught here.
  EXPECT_EQ(bits[(359 - 0) * 1440 + 3 * 473], 0) << "right of the copy";
  EXPECT_EQ(bits[(359 - 300) * 1440], 0) << "below the copy";

  // The teardown: restoring the saved state takes the bitmap out, so it can be deleted.
  EXPECT_TRUE(p.RestoreDc(dc, -1));
  EXPECT_NE(GetCurrentObject(Native(dc), OBJ_BITMAP), reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(buffer)));
  p.DeleteDc(dc);
  p.DeleteBitmap(buffer);
  EXPECT_FALSE(BitmapAlive(buffer));
  EXPECT_TRUE(p.RestoreDc(sky, -1));
  p.DeleteDc(sky);
  p.DeleteBitmap(skyPicture);
}

class PictureFolder {
 public:
  PictureFolder() {
    // The generator is static, so it is seeded once and several folders in one run get successive
    // names. The random seed keeps separate runs from meeting in the same temporary directory.
    static std::mt19937_64 names(std::random_device{}());
    dir_ = std::filesystem::temp_directory_path() / ("dunmarrow-win32-" + std::to_string(names()));
    std::filesystem::create_directories(dir_);
  }
  ~PictureFolder() {
    // The overload with an error code reports a failed removal instead of throwing, since an
    // exception leaving a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // A picture of one colour (exact through any decoder); returns its path.
  std::string Write(const std::string& name, int width, int height, Rgb colour) {
    std::vector<std::uint8_t> samples;
    for (int i = 0; i < width * height; ++i) samples.insert(samples.end(), {colour.red, colour.green, colour.blue});
    const auto jpeg = testing::EncodeBaselineJpeg(width, height, 3, samples);
    const std::filesystem::path path = dir_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // file is complete before its path is returned to a caller that loads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    return path.string();
  }
  const std::filesystem::path& Dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

TEST_F(Backend, PicturesAreBottomUpSectionsWithPaddedRows) {
  Platform& p = *platform_;
  PictureFolder folder;
  const PictureLoad load = p.LoadPicture(folder.Write("odd.jpg", 13, 7, Rgb{200, 100, 50}), {});
  ASSERT_NE(load.picture, Hbitmap::null) << load.fault;
  const BitmapDescription d = p.DescribeBitmap(load.picture);
  EXPECT_EQ(d.bmWidth, 13);
  EXPECT_EQ(d.bmHeight, 7);
  EXPECT_EQ(d.bmWidthBytes, 40);  // 39 bytes of pixels, padded to four
  ASSERT_NE(d.bmBits, nullptr);
  for (int r = 0; r < 7; ++r) {
    for (int x = 0; x < 13; ++x) {
      // The row starts are 40 bytes apart, not 39; without the padding byte the colours would
      // shift by one byte with each row. Bytes are in blue, green, red order, so Rgb{200, 100, 50}
      // is expected as 50, 100, 200.
      const std::uint8_t* px = d.bmBits + r * 40 + 3 * x;
      ASSERT_TRUE(px[0] == 50 && px[1] == 100 && px[2] == 200) << x << ", " << r;
    }
  }
  p.ReleasePicture(load.picture);
  EXPECT_FALSE(BitmapAlive(load.picture));

  // The folder and a.jpg do exist, and the suffix makes a name beside them that does not. The
  // fault is thus about a missing file, not a missing folder.
  const PictureLoad missing = p.LoadPicture(folder.Write("a.jpg", 8, 8, Rgb{}) + ".absent", {});
  EXPECT_EQ(missing.picture, Hbitmap::null);
  EXPECT_EQ(missing.fault, "file not found");
}

TEST_F(Backend, APictureSelectedIntoAContextOutlivesItsRelease) {
  Platform& p = *platform_;
  PictureFolder folder;
  const PictureLoad sky = p.LoadPicture(folder.Write("sky.jpg", 960, 300, Rgb{10, 20, 30}), {});
  ASSERT_NE(sky.picture, Hbitmap::null) << sky.fault;
  const Hdc dc = p.CreateCompatibleDc(p.WindowDc());
  p.SaveDc(dc);
  p.SelectBitmap(dc, sky.picture);
  // The release comes while the picture is still selected. The handle must stay valid and the
  // pixels readable for as long as the context holds it, which the last pixel at (959, 299)
  // confirms.
  p.ReleasePicture(sky.picture);
  ASSERT_TRUE(BitmapAlive(sky.picture));
  EXPECT_EQ(GetPixel(Native(dc), 959, 299), RGB(10, 20, 30));
  p.RestoreDc(dc, -1);
  p.DeleteDc(dc);
}

TEST_F(Backend, TheWindowIsABorderlessRoundedPopupWithCaptionAndIcon) {
  Platform& p = *platform_;
  p.SetWindowTitle(kWindowTitle);
  p.SizeWindow(kWindowWidth, kWindowHeight);
  p.SetWindowRoundRegion(0, 0, kWindowWidth, kWindowHeight, kCornerEllipse, kCornerEllipse);
  const HWND w = platform_->Window();
  RECT r{};
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 500);
  EXPECT_EQ(r.bottom - r.top, 420);
  RECT client{};
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 500) << "the client area is the whole window";
  EXPECT_EQ(client.bottom, 420);
  const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_BORDER | WS_THICKFRAME | WS_SYSMENU));
  wchar_t title[64] = {};
  GetWindowTextW(w, title, 64);
  EXPECT_EQ(std::wstring(title), L"Dunmarrow Demo");
  EXPECT_NE(GetClassLongPtrW(w, GCLP_HICON), 0) << "the icon resource is linked in and loaded";

  // GetWindowRgn copies into a region that must already exist, so an empty one is made to receive
  // it. The copy belongs to the test, which deletes it below.
  const HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(w, region), ERROR);
  struct Probe {
    int x, y;
    bool inside;
  };
  // The probes pin down the rounded corners to the pixel. In the top row the region begins at
  // column 5. The bottom right corner mirrors this about a last column of 498 and a last row of
  // 418: 498 - 5 = 493 is inside and 494 is outside.
  for (const Probe& k : {Probe{0, 0, false},
                         {4, 0, false},
                         {5, 0, true},
                         {250, 210, true},
                         {0, 210, true},
                         {498, 210, true},
                         {499, 419, false},
                         {493, 418, true},
                         {494, 418, false}}) {
    EXPECT_EQ(PtInRegion(region, k.x, k.y) != FALSE, k.inside) << k.x << ", " << k.y;
  }
  DeleteObject(region);

  p.ShowWindowCentred();
  EXPECT_TRUE(IsWindowVisible(w));
  // The expected place halves the space left over. On a 1024 x 768 screen that would be (262,
  // 174).
  EXPECT_EQ(p.WindowPosition(),
            (Point{(GetSystemMetrics(SM_CXSCREEN) - 500) / 2, (GetSystemMetrics(SM_CYSCREEN) - 420) / 2}));
  // The window may be moved partly off the screen, so negative coordinates have to come back with
  // their sign.
  for (const Point to : {Point{-120, -40}, Point{700, 500}, Point{31, 17}}) {
    p.MoveWindow(to);
    EXPECT_EQ(p.WindowPosition(), to);
  }
}

TEST_F(Backend, MessagesBecomeTheProgramsEventsOneAtATime) {
  Platform& p = *platform_;
  p.SizeWindow(kWindowWidth, kWindowHeight);
  const HWND w = platform_->Window();
  // Events from creating and sizing the window are thrown away here, so that the polls below see
  // just the messages this test posts.
  Drain();
  // Packs a point as a mouse message carries it, in two 16-bit halves. A negative coordinate
  // wraps: -30 is sent as 65506 (0xFFE2), and the event must read it as signed to get -30 back.
  auto at = [](int x, int y) { return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y))); };
  using K = WindowEvent::Kind;
  struct Case {
    UINT message;
    WPARAM keys;
    LPARAM where;
    K kind;
    // Buttons are bits: 1 is left, 2 right and 4 middle, and a move has button 0. The held value
    // is the sum after the message has taken effect: with all three down it is 7, and releasing
    // the right one leaves 5.
    std::int16_t button, held;
    Long x, y;
  };
  const Case cases[] = {
      {WM_LBUTTONDOWN, MK_LBUTTON, at(40, 20), K::MouseDown, 1, 1, 40, 20},
      {WM_MOUSEMOVE, MK_LBUTTON, at(-30, -12), K::MouseMove, 0, 1, -30, -12},  // captured, off the window
      {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, at(41, 21), K::MouseDown, 2, 3, 41, 21},
      {WM_MBUTTONDOWN, MK_LBUTTON | MK_RBUTTON | MK_MBUTTON, at(1, 2), K::MouseDown, 4, 7, 1, 2},
      {WM_RBUTTONUP, MK_LBUTTON | MK_MBUTTON, at(3, 4), K::MouseUp, 2, 5, 3, 4},
      {WM_MBUTTONUP, MK_LBUTTON, at(3, 4), K::MouseUp, 4, 1, 3, 4},
      {WM_LBUTTONUP, 0, at(600, 450), K::MouseUp, 1, 0, 600, 450},
  };
  for (const Case& c : cases) PostMessageW(w, c.message, c.keys, c.where);
  PostMessageW(w, WM_CLOSE, 0, 0);

  WindowEvent e;
  EXPECT_FALSE(p.PollEvent(e)) << "the messages wait for the round's processing";
  p.ProcessMessages();
  for (const Case& c : cases) {
    ASSERT_TRUE(p.PollEvent(e)) << "message " << c.message;
    EXPECT_EQ(e.kind, c.kind) << "message " << c.message;
    EXPECT_EQ(e.button, c.button) << "message " << c.message;
    EXPECT_EQ(e.buttonsHeld, c.held) << "message " << c.message;
    EXPECT_EQ(e.x, c.x) << "message " << c.message;
    EXPECT_EQ(e.y, c.y) << "message " << c.message;
  }
  ASSERT_TRUE(p.PollEvent(e));
  EXPECT_EQ(e.kind, K::CloseRequest);
  EXPECT_TRUE(IsWindow(w)) << "a close request leaves the window to the program";
  EXPECT_FALSE(p.PollEvent(e)) << "nothing is waiting any more";
}

TEST_F(Backend, NewLampColoursRepaintOnlyTheLamps) {
  Platform& p = *platform_;
  PictureFolder folder;
  p.SizeWindow(kWindowWidth, kWindowHeight);
  p.SetLamps(LampSpecs(kInitialLampColours));
  const PictureLoad skin = p.LoadPicture(folder.Write("interface.jpg", 500, 420, Rgb{48, 48, 56}), {});
  ASSERT_NE(skin.picture, Hbitmap::null) << skin.fault;
  p.SetWindowBackground(skin.picture);
  // The test's own hold on the skin is given up after the window has taken it, so from here on the
  // background is what keeps the bitmap alive.
  p.ReleasePicture(skin.picture);
  ASSERT_TRUE(BitmapAlive(skin.picture)) << "the skin lives on as the background";
  p.ShowWindowCentred();
  Drain();  // the first paint
  const HDC dc = Native(p.WindowDc());
  EXPECT_EQ(GetPixel(dc, 300, 200), RGB(48, 48, 56));
  EXPECT_EQ(GetPixel(dc, 112, 12), RGB(224, 224, 224));  // lamp 0 lit
  EXPECT_EQ(GetPixel(dc, 124, 25), RGB(64, 64, 64));     // lamp 1 dark

  const WindowLine meter{432, 40, 432, 13, Rgb{192, 192, 192}};
  // This line is drawn straight onto the window and is not part of the skin. A repaint of the
  // whole window would wipe it out, which makes it the witness that the lamp change below touches
  // no more than the lamps.
  p.DrawWindowLine(meter);
  EXPECT_EQ(GetPixel(dc, 432, 20), RGB(192, 192, 192));
  p.SetLamps(LampSpecs({kLampOff, kLampOn, kLampOff, kLampOn, kLampOn}));
  // The new colours reach the screen when the pending paint is processed, so the pixels are read
  // after this call.
  Drain();
  EXPECT_EQ(GetPixel(dc, 112, 12), RGB(64, 64, 64));
  EXPECT_EQ(GetPixel(dc, 124, 25), RGB(224, 224, 224));
  EXPECT_EQ(GetPixel(dc, 432, 20), RGB(192, 192, 192)) << "the meter's line is not painted over";
  EXPECT_EQ(GetPixel(dc, 300, 200), RGB(48, 48, 56));
}

std::string Utf8Of(const std::filesystem::path& path) {
  // u8string gives UTF-8 whatever the system's code page, whereas string() would convert to that
  // code page on Windows. The characters are copied over because char8_t text does not compare
  // with std::string.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A drop on the window, as Explorer sends it: WM_DROPFILES with a DROPFILES block of wide
// paths in global memory, which the window frees. It becomes one Drop event holding every
// path in UTF-8, each looked up on the disk: a folder with its files, a file with its
// folder.
TEST_F(Backend, ADropOfFilesIsOneDropEventWithEveryPathLookedUp) {
  Platform& p = *platform_;
  p.SizeWindow(kWindowWidth, kWindowHeight);
  const HWND w = platform_->Window();
  Drain();
  PictureFolder folder;
  // The name mixes characters from different scripts, so a conversion through a narrow code page
  // on the way would be likely to damage it.
  const std::filesystem::path world = folder.Dir() / L"W\u00f6rld \u65e5";
  std::filesystem::create_directory(world);
  std::filesystem::create_directory(world / L"inner");
  std::ofstream(world / L"Altitude.JPG") << "x";
  std::ofstream(world / L"sk\u00fd.jpg") << "x";
  const std::vector<std::filesystem::path> dropped = {world / L"Altitude.JPG", world, world / L"sk\u00fd.jpg"};

  std::wstring list;
  // Paths are separated by their terminating zeros, and one more zero ends the list, as in A 0 B 0
  // 0. Adding L'\0' as a character is needed because a string literal would stop at the zero.
  for (const auto& path : dropped) list += path.wstring() + L'\0';
  list += L'\0';
  const std::size_t bytes = list.size() * sizeof(wchar_t);
  // GHND gives movable memory, hence the lock and unlock around the writing, and sets it to zero,
  // so fields of the block that are not assigned below are zero.
  const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + bytes);
  ASSERT_NE(memory, nullptr);
  auto* block = static_cast<DROPFILES*>(GlobalLock(memory));
  // This is an offset from the start of the block, not a pointer. The list follows the structure
  // directly, and the memcpy below must use the same offset.
  block->pFiles = sizeof(DROPFILES);
  block->pt = POINT{100, 100};
  block->fWide = TRUE;
  std::memcpy(reinterpret_cast<std::uint8_t*>(block) + sizeof(DROPFILES), list.data(), bytes);
  GlobalUnlock(memory);
  PostMessageW(w, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  PostMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, 0);

  p.ProcessMessages();
  WindowEvent e;
  ASSERT_TRUE(p.PollEvent(e));
  ASSERT_EQ(e.kind, WindowEvent::Kind::Drop);
  // This refers to the paths inside e, so they must be checked before the next PollEvent(e)
  // overwrites the event.
  const std::vector<DroppedPath>& paths = e.paths;
  ASSERT_EQ(paths.size(), 3u);
  const std::string worldText = Utf8Of(world);
  EXPECT_EQ(paths[0].folder, worldText);
  EXPECT_EQ(paths[0].name, "Altitude.JPG");
  EXPECT_TRUE(paths[1].IsFolder());
  EXPECT_EQ(paths[1].folder, worldText);
  std::vector<std::string> files = paths[1].files;
  // The subfolder is listed among the files, and the order is by bytes: the capital A comes before
  // i and s. The two bytes c3 bd are the UTF-8 form of U+00FD.
  EXPECT_EQ(files, (std::vector<std::string>{"Altitude.JPG", "inner", "sk\xc3\xbd.jpg"})) << "in UTF-8, sorted";
  EXPECT_EQ(paths[2].name, "sk\xc3\xbd.jpg");
  ASSERT_TRUE(p.PollEvent(e)) << "the events after the drop come as ever";
  EXPECT_EQ(e.kind, WindowEvent::Kind::MouseDown);
  EXPECT_FALSE(p.PollEvent(e));
}

// F12 is a KeepPicture event for the shell, once a press (a repeat is not another), in its
// place among the other events; the picture is the window's own pixels.
TEST_F(Backend, F12IsOneKeepPictureEventAPress) {
  Platform& p = *platform_;
  p.SizeWindow(kWindowWidth, kWindowHeight);
  const HWND w = platform_->Window();
  Drain();
  PostMessageW(w, WM_KEYDOWN, VK_F12, 1);
  // Bit 30 of the message's lParam says the key was already down before this message, which is how
  // a repeat is told from a new press.
  PostMessageW(w, WM_KEYDOWN, VK_F12, 1 | (1L << 30));  // held: a repeat
  PostMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  // Another function key is posted last to show that it yields no event: after the picture and the
  // mouse press the queue must be empty.
  PostMessageW(w, WM_KEYDOWN, VK_F11, 1);
  p.ProcessMessages();
  WindowEvent e;
  ASSERT_TRUE(p.PollEvent(e));
  EXPECT_EQ(e.kind, WindowEvent::Kind::KeepPicture);
  ASSERT_TRUE(p.PollEvent(e));
  EXPECT_EQ(e.kind, WindowEvent::Kind::MouseDown);
  EXPECT_FALSE(p.PollEvent(e));
}

// A job runs on a thread of its own, where the imaging component decodes its pictures
// into DIB sections that the window then takes as its own.
TEST_F(Backend, AJobLoadsPicturesOnAThreadOfItsOwnForTheWindowToTake) {
  Platform& p = *platform_;
  PictureFolder folder;
  const std::string path = folder.Write("skin.jpg", 500, 420, Rgb{20, 140, 60});
  p.SizeWindow(kWindowWidth, kWindowHeight);
  const DWORD programThread = GetCurrentThreadId();
  // The results are shared with the job's closure, so they stay valid for the thread even if a
  // failed ASSERT leaves the test while the job is still running.
  auto loaded = std::make_shared<PictureLoad>();
  auto thread = std::make_shared<DWORD>(0);
  const std::unique_ptr<Job> job = p.StartJob([loaded, thread, path](PictureLoader& pictures) {
    *thread = GetCurrentThreadId();
    *loaded = pictures.LoadPicture(path, {});
    return false;
  });
  // Waits in steps of 10 ms, for about five seconds at most, so a job that hangs fails the test
  // instead of blocking it. The results are read after Done() has turned true.
  for (int i = 0; i < 500 && !job->Done(); ++i) Sleep(10);
  ASSERT_TRUE(job->Done());
  EXPECT_NE(*thread, programThread);
  ASSERT_NE(loaded->picture, Hbitmap::null) << loaded->fault;
  EXPECT_EQ(p.DescribeBitmap(loaded->picture).bmWidth, 500);
  p.SetWindowBackground(loaded->picture);
  p.ShowWindowCentred();
  Drain();
  EXPECT_EQ(GetPixel(Native(p.WindowDc()), 300, 200), RGB(20, 140, 60));
}

// A second skin (a world dropped on the window) is painted from then on, and the first
// is deleted.
TEST_F(Backend, ASecondSkinReplacesTheFirst) {
  Platform& p = *platform_;
  PictureFolder folder;
  p.SizeWindow(kWindowWidth, kWindowHeight);
  const PictureLoad first = p.LoadPicture(folder.Write("one.jpg", 500, 420, Rgb{48, 48, 56}), {});
  const PictureLoad second = p.LoadPicture(folder.Write("two.jpg", 500, 420, Rgb{200, 16, 16}), {});
  ASSERT_NE(first.picture, Hbitmap::null) << first.fault;
  ASSERT_NE(second.picture, Hbitmap::null) << second.fault;
  p.SetWindowBackground(first.picture);
  p.ShowWindowCentred();
  Drain();
  const HDC dc = Native(p.WindowDc());
  EXPECT_EQ(GetPixel(dc, 300, 200), RGB(48, 48, 56));
  // The test has not released the first picture, so its deletion, checked below, has to come from
  // this replacement. The second one is released right after and must live on as the background.
  p.SetWindowBackground(second.picture);
  p.ReleasePicture(second.picture);
  Drain();
  EXPECT_EQ(GetPixel(dc, 300, 200), RGB(200, 16, 16));
  EXPECT_FALSE(BitmapAlive(first.picture));
  EXPECT_TRUE(BitmapAlive(second.picture));
}

// The folder the viewer asks for by default: the executable's, as the host tells it.
TEST_F(Backend, AppPathIsTheExecutablesFolder) {
  const std::string folder = platform_->AppPath();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), '\\');
  // Looks for the test program itself in the reported folder, so this name has to match the name
  // the executable is built under.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "dunmarrow_win32_tests.exe")) << folder;
}

}  // namespace
}  // namespace dunmarrow
