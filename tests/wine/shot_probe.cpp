// shot-probe: answers questions about a screenshot for the smoke test of the Windows
// build (tests/wine/smoke.sh). The screenshot is a binary PPM (P6, 8-bit), as
// ImageMagick's `import -window root ppm:FILE` writes it. One answer per call, on
// standard output:
//
//   shot-probe SHOT pixel X Y              "R G B" of one pixel
//   shot-probe SHOT mean X Y W H           "R G B", the rounded-down means of a rectangle
//   shot-probe SHOT distinct X Y W H       how many different colours the rectangle holds
//   shot-probe SHOT differ OTHER X Y W H   how many pixels of the rectangle differ in OTHER
//
// Exit status 2 with a message for a bad call or an unreadable picture, and for a
// rectangle that is not wholly inside the picture.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
};

[[noreturn]] void Fail(const std::string& why) {
  std::cerr << "shot-probe: " << why << "\n";
  std::exit(2);
}

// The header's next number, past white space and comments.
int HeaderNumber(std::istream& in) {
  int c = in.get();
  while (c == '#' || std::isspace(c)) {
    if (c == '#') {
      while (c != '\n' && c != EOF) c = in.get();
    }
    c = in.get();
  }
  int value = 0;
  bool any = false;
  while (c >= '0' && c <= '9') {
    value = value * 10 + (c - '0');
    any = true;
    c = in.get();
  }
  if (!any) Fail("not a binary PPM");
  return value;  // the one white-space character after the number is consumed
}

Picture Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  if (in.get() != 'P' || in.get() != '6') Fail(path + " is not a binary PPM");
  Picture p;
  p.width = HeaderNumber(in);
  p.height = HeaderNumber(in);
  if (HeaderNumber(in) != 255) Fail(path + ": only 8-bit PPMs are read");
  p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
  in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
  if (!in) Fail(path + " is cut short");
  return p;
}

int Number(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end) Fail(std::string("not a number: ") + text);
  return static_cast<int>(v);
}

struct Rect {
  int x, y, w, h;
};

Rect RectArgs(char** argv, const Picture& p) {
  const Rect r{Number(argv[0]), Number(argv[1]), Number(argv[2]), Number(argv[3])};
  if (r.x < 0 || r.y < 0 || r.w < 1 || r.h < 1 || r.x + r.w > p.width || r.y + r.h > p.height) {
    Fail("the rectangle is not inside the picture");
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) Fail("usage: shot-probe SHOT (pixel X Y | mean X Y W H | distinct X Y W H | differ OTHER X Y W H)");
  const Picture shot = Read(argv[1]);
  const std::string question = argv[2];
  if (question == "pixel" && argc == 5) {
    const int x = Number(argv[3]), y = Number(argv[4]);
    if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) Fail("the pixel is not inside the picture");
    const unsigned char* p = shot.At(x, y);
    std::printf("%d %d %d\n", p[0], p[1], p[2]);
  } else if (question == "mean" && argc == 7) {
    const Rect r = RectArgs(argv + 3, shot);
    unsigned long long sum[3] = {0, 0, 0};
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) {
        for (int c = 0; c < 3; ++c) sum[c] += shot.At(x, y)[c];
      }
    }
    const unsigned long long n = static_cast<unsigned long long>(r.w) * r.h;
    std::printf("%llu %llu %llu\n", sum[0] / n, sum[1] / n, sum[2] / n);
  } else if (question == "distinct" && argc == 7) {
    const Rect r = RectArgs(argv + 3, shot);
    std::set<unsigned> colours;
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) {
        const unsigned char* p = shot.At(x, y);
        colours.insert((unsigned{p[0]} << 16) | (unsigned{p[1]} << 8) | p[2]);
      }
    }
    std::printf("%zu\n", colours.size());
  } else if (question == "differ" && argc == 8) {
    const Picture other = Read(argv[3]);
    if (other.width != shot.width || other.height != shot.height) Fail("the two pictures differ in size");
    const Rect r = RectArgs(argv + 4, shot);
    long long count = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) {
        const unsigned char* a = shot.At(x, y);
        const unsigned char* b = other.At(x, y);
        if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) ++count;
      }
    }
    std::printf("%lld\n", count);
  } else {
    Fail("unknown question or wrong number of arguments: " + question);
  }
  return 0;
}
