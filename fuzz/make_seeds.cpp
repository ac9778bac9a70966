// dunmarrow-fuzz-seeds OUT: writes the fuzzers' seed corpora, made here, never fetched.
//
//   OUT/pictures/  inputs for dunmarrow-fuzz-pictures: a role byte, then a picture. For each
//                  of the seven pictures: a small good one of the size its role needs
//                  (baseline, progressive, greyscale, subsampled, unusual samplings)
//                  and broken ones (standalone markers, a segment too short, a size
//                  its role refuses, a CMYK picture, a cut file, a header claiming
//                  65535 x 65535, a header alone).
//   OUT/replay/    inputs for dunmarrow-fuzz-replay: scripts good and bad, --dump lists,
//                  and command lines with their arguments separated by zero bytes.
#include <turbojpeg.h>

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/pictures.h"

namespace {

using dunmarrow::PictureRole;
namespace fs = std::filesystem;

struct Size {
  int width, height;
};

// A picture with some structure to it: gradients and a checkerboard, RGB, top row first.
std::vector<unsigned char> Pixels(Size s, int pixelSize) {
  std::vector<unsigned char> p(static_cast<std::size_t>(s.width) * s.height * pixelSize);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      unsigned char* px = &p[(static_cast<std::size_t>(y) * s.width + x) * pixelSize];
      for (int k = 0; k < pixelSize; ++k) {
        px[k] = static_cast<unsigned char>((k == 0 ? x * 3 : k == 1 ? y * 5 : ((x / 8 + y / 8) % 2) * 200) & 0xFF);
      }
    }
  }
  return p;
}

std::vector<unsigned char> Jpeg(Size s, int subsampling, int quality, int flags, int pixelFormat = TJPF_RGB) {
  tjhandle h = tjInitCompress();
  const int pixelSize = tjPixelSize[pixelFormat];
  const std::vector<unsigned char> pixels = Pixels(s, pixelSize);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  if (tjCompress2(h, pixels.data(), s.width, s.width * pixelSize, s.height, pixelFormat, &out, &size, subsampling,
                  quality, flags) != 0) {
    std::fprintf(stderr, "dunmarrow-fuzz-seeds: %s\n", tjGetErrorStr2(h));
    std::exit(1);
  }
  std::vector<unsigned char> jpeg(out, out + size);
  tjFree(out);
  tjDestroy(h);
  return jpeg;
}

// A baseline picture with the sampling factors given (h and v of each of the three
// components), which TurboJPEG's encoder does not offer: 3 x 1, 1 x 4 and the like.
std::vector<unsigned char> SampledJpeg(Size s, const int (&factors)[6]) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(s.width);
  c.image_height = static_cast<JDIMENSION>(s.height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 30, TRUE);
  for (int k = 0; k < 3; ++k) {
    c.comp_info[k].h_samp_factor = factors[2 * k];
    c.comp_info[k].v_samp_factor = factors[2 * k + 1];
  }
  jpeg_start_compress(&c, TRUE);
  const std::vector<unsigned char> pixels = Pixels(s, 3);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(pixels.data()) + static_cast<std::size_t>(c.next_scanline) * s.width * 3;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<unsigned char> jpeg(out, out + size);
  std::free(out);
  return jpeg;
}

// The bytes with `inserted` put in right after the start-of-image marker.
std::vector<unsigned char> AfterStart(std::vector<unsigned char> jpeg, const std::vector<unsigned char>& inserted) {
  jpeg.insert(jpeg.begin() + 2, inserted.begin(), inserted.end());
  return jpeg;
}

// Start of image and a frame header claiming the size, with a scan header and no data.
std::vector<unsigned char> Claiming(int width, int height) {
  auto b8 = [](int v) { return static_cast<unsigned char>(v & 0xFF); };
  // clang-format off
  return {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, b8(height >> 8), b8(height), b8(width >> 8), b8(width), 0x03,
          0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00,
          0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00, 0x12, 0x34, 0xFF, 0xD9};
  // clang-format on
}

void Write(const fs::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  f.close();  // the last bytes reach the file only here, and may fail to
  if (!f) {
    std::fprintf(stderr, "dunmarrow-fuzz-seeds: cannot write %s\n", path.string().c_str());
    std::exit(1);
  }
}

void WriteText(const fs::path& path, const std::string& text) { Write(path, {text.begin(), text.end()}); }

void PictureSeeds(const fs::path& dir) {
  struct Role {
    PictureRole role;
    Size good;  // the size the default pictures have, which the other six agree with
    Size refused;
  };
  const Role roles[] = {
      {PictureRole::Skin, {500, 420}, {0, 0}},          {PictureRole::HeightMap, {512, 512}, {24, 16}},
      {PictureRole::ColourMap, {512, 512}, {256, 256}}, {PictureRole::NightSky, {960, 300}, {959, 300}},
      {PictureRole::DaySky, {960, 300}, {960, 299}},    {PictureRole::Banner1, {360, 58}, {364, 58}},
      {PictureRole::Banner2, {360, 64}, {360, 57}},
  };
  for (const Role& r : roles) {
    const auto index = static_cast<unsigned char>(r.role);
    const std::string stem = std::to_string(index) + "-" + fs::path(dunmarrow::PictureFileName(r.role)).stem().string();
    auto seed = [&](const std::string& what, std::vector<unsigned char> bytes) {
      bytes.insert(bytes.begin(), index);
      Write(dir / (stem + "-" + what), bytes);
    };
    const std::vector<unsigned char> baseline = Jpeg(r.good, TJSAMP_444, 40, 0);
    seed("baseline", baseline);
    seed("progressive", Jpeg(r.good, TJSAMP_420, 30, TJFLAG_PROGRESSIVE));
    seed("grey", Jpeg(r.good, TJSAMP_GRAY, 30, 0));
    seed("subsampled", Jpeg(r.good, TJSAMP_411, 20, 0));
    seed("sampled-3x1", SampledJpeg(r.good, {3, 1, 1, 1, 1, 1}));
    seed("sampled-2x2-1x1-2x2", SampledJpeg(r.good, {2, 2, 1, 1, 2, 2}));
    // Markers that stand alone (TEM, a restart, fill bytes), and a segment too short for its
    // own length field.
    seed("standalone-markers", AfterStart(baseline, {0xFF, 0x01, 0xFF, 0xFF, 0xD3}));
    seed("short-segment", AfterStart(baseline, {0xFF, 0xE5, 0x00, 0x01}));
    if (r.refused.width > 0) seed("refused-size", Jpeg(r.refused, TJSAMP_444, 30, 0));
    seed("cmyk", Jpeg({16, 16}, TJSAMP_444, 50, 0, TJPF_CMYK));
    seed("cut", {baseline.begin(), baseline.begin() + static_cast<std::ptrdiff_t>(baseline.size() / 2)});
    seed("claims-65535", Claiming(65535, 65535));
    seed("header-only", Claiming(r.good.width, r.good.height));
  }
}

// A command line as dunmarrow-fuzz-replay reads it: the arguments separated by zero bytes.
std::string Arguments(const std::vector<std::string>& args) {
  std::string text;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += '\0';
    text += args[i];
  }
  return text;
}

void ReplaySeeds(const fs::path& dir) {
  const std::vector<std::pair<std::string, std::string>> seeds = {
      {"script-good",
       "# a flight\n1-150 hold left up\n151-400 hold right\n200-210 hold down esc\n5 click 2\n7 close\n"},
      {"script-blank", "\n   \n\t# nothing\n"},
      {"script-bad-key", "1 hold sideways\n"},
      {"script-bad-range", "9-3 hold left\n"},
      {"script-huge", "1-1000000000 hold up\n999999999999999999999 click 1\n"},
      {"script-bad-click", "4 click 5\n4 click\n"},
      {"dump-good", "1,2,10-20,every:5"},
      {"dump-none", "none"},
      {"dump-bad", "every:0,3-1,,x"},
      {"args-good", Arguments({"--passes", "100", "--dump", "every:10", "--window", "--clock-start", "4294967295",
                               "--pass-ms", "25", "--pictures", "p", "--script", "s", "--out", "o"})},
      {"args-bad", Arguments({"--passes", "0", "--bogus"})},
  };
  for (const auto& [name, text] : seeds) WriteText(dir / name, text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dunmarrow-fuzz-seeds OUT\n");
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out / "pictures");
  fs::create_directories(out / "replay");
  PictureSeeds(out / "pictures");
  ReplaySeeds(out / "replay");
  return 0;
}
