// The pictures read at start, from the folder that holds the executable, and what the
// viewer makes of them. Their names and the sizes each may have are the world's facts
// (base/world.h):
//
//   the skin          the window's background
//   the height map    -> bytHeight, lngMapSize
//   the colour map    -> bytColour
//   the night sky     -> hdcSkyNight (the sky lives on only in its context)
//   the day sky       -> hdcSkyDay
//   the first banner  -> bytBanner1
//   the second banner -> bytBanner2
//
// Each picture is checked before it is used, so that nothing ever reads outside an array
// because of a picture's size. The first fault stops the start: the viewer names the
// file, the folder it looked in and what is wrong, and does not start.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/frm_terrain.h"
#include "base/world.h"
#include "platform/platform.h"

namespace dunmarrow {

// The facts of a role's picture (base/world.h): its file's name, its description, its sizes.
const WorldPicture& PictureFileFor(PictureRole role);

// The file's name: "altitude.jpg".
std::string PictureFileName(PictureRole role);

// The picture's path in the platform's folder (AppPath): the folder, the platform's
// separator, the picture's name (Platform::PathInFolder).
std::string PicturePath(Platform& platform, PictureRole role);

// Where the seven pictures are read from: a folder, and each picture's file name in it,
// by PictureRole. At start the names are the world's own ("altitude.jpg"); a world
// dropped on the window keeps the names as its files spell them ("Altitude.JPG").
struct PictureFolder {
  std::string folder;  // without a trailing separator
  std::array<std::string, kPictureCount> names;
  // The folder with the world's own names.
  static PictureFolder Standard(const std::string& folder);
  // The path of a role's picture: the folder, the platform's separator, the name
  // (Platform::PathInFolder).
  std::string Path(Platform& platform, PictureRole role) const;
};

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

// What the Load event does with the pictures, in the order it does it. Each checks its
// picture first.
std::optional<StartupFault> LoadSkin(Platform& platform, const PictureFolder& pictures);
std::optional<StartupFault> LoadHeightMap(frmTerrain& form, Platform& platform, const PictureFolder& pictures);
std::optional<StartupFault> LoadColourMap(frmTerrain& form, Platform& platform, const PictureFolder& pictures);
std::optional<StartupFault> LoadSky(frmTerrain& form, Platform& platform, const PictureFolder& pictures,
                                    PictureRole sky);
std::optional<StartupFault> LoadBanners(frmTerrain& form, Platform& platform, const PictureFolder& pictures);

// Every fault of a folder's seven pictures, in the order Load reads them, each checked
// against its role with the load steps' own checks and words: a trial load of each
// picture, let go of again at once, so that nothing of the running viewer changes and
// at most one picture is held at a time. The colour map is checked against the height
// map's side when the height map can serve; when it cannot, only that it decodes. A role
// without a name (a drop that lacks it) is left out: its caller tells of it. Empty when
// all seven can serve (as far as the files are as they were when checked).
std::vector<StartupFault> CheckAllPictures(Platform& platform, const PictureFolder& pictures);

}  // namespace dunmarrow
