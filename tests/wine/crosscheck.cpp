// dunmarrow-crosscheck: what the Windows stage compares between the Linux build and the
// Windows build (run under wine), to show that both draw the same frames.
//
//   dunmarrow-crosscheck hash FILE...       per picture: "NAME WIDTH HEIGHT HASH", the
//                                            FNV-1a 64 hash of the decoded bytes (the
//                                            layout of platform/pictures/picture_decoder.h)
//   dunmarrow-crosscheck reencode IN OUT    decodes IN and writes it again with the
//                                            baseline writer (tests/fixtures/baseline_jpeg.h):
//                                            no subsampling, quantisation by 1, colour
//                                            coded as RGB, so every decoder reads it alike
//   dunmarrow-crosscheck pixels FILE...     per PNG (Linux builds): "NAME WIDTH HEIGHT HASH",
//                                            the FNV-1a 64 hash of its decoded RGBA rows,
//                                            top-down; the two builds' encoders write other
//                                            bytes for the same pixels
//   dunmarrow-crosscheck trig FROM TO       the bits of the cosines and sines the program
//                                            takes: of n / 360 for n from FROM to TO (the
//                                            caster's columns and the camera), of the wave
//                                            table's 361 angles and of the banner's 360
//                                            frames; one line per angle: the cosine and
//                                            sine as doubles, then as singles, in hex
//
// Exit status 1 when a picture cannot be decoded or written, 2 for a bad call.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/pictures/picture_decoder.h"
#include "fixtures/baseline_jpeg.h"
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include "fixtures/png_reader.h"
#endif

namespace {

int Usage() {
  std::fprintf(stderr, "usage: dunmarrow-crosscheck hash FILE... | pixels FILE... | reencode IN OUT | trig FROM TO\n");
  return 2;
}

std::uint64_t Bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

std::uint32_t Bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// "WHAT N COS SIN COS' SIN'": the doubles, then the singles they round to (the caster
// steps by the singles).
void PrintAngle(const char* what, long long n, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  std::printf("%s %lld %016llx %016llx %08lx %08lx\n", what, n, static_cast<unsigned long long>(Bits(c)),
              static_cast<unsigned long long>(Bits(s)), static_cast<unsigned long>(Bits(static_cast<float>(c))),
              static_cast<unsigned long>(Bits(static_cast<float>(s))));
}

std::uint64_t Fnv1a(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

int Pixels(int count, char** files) {
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
  (void)count;
  (void)files;
  std::fprintf(stderr, "dunmarrow-crosscheck: pixels is for the Linux build, which reads PNG files with libpng\n");
  return 2;
#else
  int status = 0;
  for (int i = 0; i < count; ++i) {
    const std::string name = std::filesystem::path(files[i]).filename().string();
    std::string fault;
    const auto picture = dunmarrow::testing::ReadPng(files[i], dunmarrow::testing::PngLayout::Rgba, &fault);
    if (!picture) {
      std::printf("%s fault: %s\n", name.c_str(), fault.c_str());
      status = 1;
      continue;
    }
    std::printf("%s %u %u %016llx\n", name.c_str(), picture->width, picture->height,
                static_cast<unsigned long long>(Fnv1a(picture->pixels.data(), picture->pixels.size())));
  }
  return status;
#endif
}

int Hash(int count, char** files) {
  int status = 0;
  for (int i = 0; i < count; ++i) {
    const dunmarrow::DecodeResult r = dunmarrow::DecodeJpegFile(files[i]);
    const std::string name = std::filesystem::path(files[i]).filename().string();
    if (!r.ok) {
      std::printf("%s fault: %s\n", name.c_str(), r.fault.c_str());
      status = 1;
      continue;
    }
    std::printf("%s %d %d %016llx\n", name.c_str(), r.picture.width, r.picture.height,
                static_cast<unsigned long long>(Fnv1a(r.picture.bgr.data(), r.picture.bgr.size())));
  }
  return status;
}

int Reencode(const char* in, const char* out) {
  const dunmarrow::DecodeResult r = dunmarrow::DecodeJpegFile(in);
  if (!r.ok) {
    std::fprintf(stderr, "dunmarrow-crosscheck: %s: %s\n", in, r.fault.c_str());
    return 1;
  }
  const dunmarrow::DecodedPicture& p = r.picture;
  // Back to top-down rows of red, green, blue; greyscale when every pixel is grey.
  bool grey = true;
  for (std::size_t i = 0; i < p.bgr.size() && grey; i += 3) grey = p.bgr[i] == p.bgr[i + 1] && p.bgr[i] == p.bgr[i + 2];
  const int components = grey ? 1 : 3;
  std::vector<std::uint8_t> samples;
  samples.reserve(static_cast<std::size_t>(p.width) * p.height * components);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const std::uint8_t* bgr = p.bgr.data() + p.Offset(x, p.height - 1 - y);
      if (grey) {
        samples.push_back(bgr[0]);
      } else {
        samples.insert(samples.end(), {bgr[2], bgr[1], bgr[0]});
      }
    }
  }
  const auto jpeg = dunmarrow::testing::EncodeBaselineJpeg(p.width, p.height, components, samples);
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  if (!file) {
    std::fprintf(stderr, "dunmarrow-crosscheck: cannot write %s\n", out);
    return 1;
  }
  return 0;
}

int Trig(long long from, long long to) {
  // The caster's column c looks along (lngHeading + c) / 360, the camera along
  // (240 + lngHeading) / 360: both are n / 360 for a whole n.
  for (long long n = from; n <= to; ++n) PrintAngle("n/360", n, static_cast<double>(n) / 360);
  for (int i = 0; i <= 360; ++i) PrintAngle("wave", i, i * 0.0174532925199433 * 18);
  for (int f = 0; f < 360; ++f) PrintAngle("banner", f, f * 0.0174532925199433);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "hash" && argc >= 3) return Hash(argc - 2, argv + 2);
  if (command == "pixels" && argc >= 3) return Pixels(argc - 2, argv + 2);
  if (command == "reencode" && argc == 4) return Reencode(argv[2], argv[3]);
  if (command == "trig" && argc == 4) {
    char* end1 = nullptr;
    char* end2 = nullptr;
    const long long from = std::strtoll(argv[2], &end1, 10);
    const long long to = std::strtoll(argv[3], &end2, 10);
    if (*end1 || *end2 || from > to) return Usage();
    return Trig(from, to);
  }
  return Usage();
}
