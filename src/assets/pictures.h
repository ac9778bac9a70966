// The pictures read at start, from the folder that holds the executable, and what the
// viewer makes of them.
//
//   "\interface.jpg"  the window's skin (window background)
//   "\altitude.jpg"   height map   -> bytHeight, lngMapSize
//   "\texture.jpg"    colour map   -> bytColour
//   "\skyn.jpg"       night sky    -> hdcSkyNight (the sky lives on only in its context)
//   "\skyd.jpg"       day sky      -> hdcSkyDay
//   "\banner1.jpg"    first banner -> bytBanner1
//   "\banner2.jpg"    second banner-> bytBanner2
//
// Each picture is checked before it is used, so that nothing ever reads outside an array
// because of a picture's size. The first fault stops the start: the viewer names the
// file, the folder it looked in and what is wrong, and does not start.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/frm_terrain.h"
#include "platform/platform.h"

namespace dunmarrow {

enum class PictureRole { Skin, HeightMap, ColourMap, NightSky, DaySky, Banner1, Banner2 };

struct PictureFile {
  PictureRole role;
  const char* literal;      // appended to the folder: "\altitude.jpg"
  const char* description;  // "height map"
};

const PictureFile& PictureFileFor(PictureRole role);

// The file's name without the leading separator: "altitude.jpg".
std::string PictureFileName(PictureRole role);

// The picture's path in the platform's folder (AppPath): the folder followed directly by
// the picture's literal, whose leading backslash becomes the platform's own separator
// (Platform::PathInFolder).
std::string PicturePath(Platform& platform, PictureRole role);

// The largest map side the viewer accepts: a 8192 x 8192 map already takes 256 MiB for
// its colours and heights together.
inline constexpr std::int32_t kMaxMapSide = 8192;

// Whether a picture of this size can serve its role; the fault in words when not.
// `mapSize` is the height map's side (needed for the colour map).
std::optional<std::string> CheckPictureSize(PictureRole role, std::int32_t width, std::int32_t height,
                                            std::int32_t mapSize);

// The sizes a picture of this role may have at all, for the loader to check from the
// picture's header before decoding it. Every size outside them fails CheckPictureSize;
// inside them CheckPictureSize still has the last word (a height map must be square with
// a power-of-two side).
PictureLimits PictureLimitsFor(PictureRole role, std::int32_t mapSize);

// `text` as it may be shown on one line, on a terminal or in a box: every byte that
// would break the line or is no UTF-8 (a control character, DEL, a byte of no valid or
// of an overlong sequence, a C1 control) written as "\xHH", each byte of it; valid UTF-8
// and printable ASCII as they are. Names are shown so; nothing else is changed.
std::string Printable(const std::string& text);

// A picture that keeps the viewer from starting.
struct StartupFault {
  std::string file;    // "altitude.jpg"
  std::string folder;  // where it was looked for
  std::string fault;   // "height map is 500 x 512; it must be square with a power-of-two side of at least 4"
  // One line for the user: "altitude.jpg (in /opt/dunmarrow): height map is ...", its
  // parts Printable.
  std::string Line() const;
};

// The pixel copy of a loaded picture: bmWidthBytes x bmHeight bytes of its memory,
// bottom row first, and one trailing 0 entry.
std::vector<Byte> PixelCopy(const BitmapDescription& picture);

// Load steps, in the order the Load event runs them. Each checks its picture first.
std::optional<StartupFault> LoadSkin(Platform& platform);
std::optional<StartupFault> LoadHeightMap(frmTerrain& form, Platform& platform);
std::optional<StartupFault> LoadColourMap(frmTerrain& form, Platform& platform);
std::optional<StartupFault> LoadSky(frmTerrain& form, Platform& platform, PictureRole sky);
std::optional<StartupFault> LoadBanners(frmTerrain& form, Platform& platform);

}  // namespace dunmarrow
