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
// because of a picture's size. A picture that cannot serve keeps the world from flying:
// the viewer names the file, the folder it looked in and what is wrong (at start the
// first such fault, for a world dropped on the window and on the page every one).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/frm_terrain.h"
#include "base/message_text.h"  // Printable: how the names are shown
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
  // (PictureLoader::PathInFolder).
  std::string Path(PictureLoader& loader, PictureRole role) const;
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

// Load steps for the pictures that become arrays of the state record. Each checks its
// picture first, and lets go of it once its pixels are copied.
std::optional<StartupFault> LoadHeightMap(frmTerrain& form, PictureLoader& loader, const PictureFolder& pictures);
std::optional<StartupFault> LoadColourMap(frmTerrain& form, PictureLoader& loader, const PictureFolder& pictures);
std::optional<StartupFault> LoadBanner(frmTerrain& form, PictureLoader& loader, const PictureFolder& pictures,
                                       PictureRole banner);

// A world's pictures as the load hands them over (WorldPictures::HandOver): the state
// record with the pictures' arrays and the water cells (every other field as a new
// record has it), and the pictures the window and the skies take, held by the loader
// until the taker gives them a home or lets go of them. With a fault, nothing is held.
struct LoadedWorld {
  PictureFolder pictures;
  std::vector<StartupFault> faults;  // every fault found, in the order Load reads the pictures
  frmTerrain form;
  Hbitmap skin{};
  Hbitmap nightSky{};
  Hbitmap daySky{};
};

// How many faults the load of a world's pictures goes on to find: the first, at which it
// stops (the start on the desktop, which tells of that one), or every one (a world
// dropped on the window, the page's start), so that the user hears of all at once.
enum class FaultsTold { First, All };

// The seven pictures of a folder loaded and checked a picture at a time, in the order
// Load reads them: the part of the Load event that needs no window. At start it runs
// from end to end; for a world dropped on the window it runs as a job beside the flight
// (Platform::StartJob), which is why it goes by steps and touches nothing but the
// picture services and itself.
//
//   - The height map, the colour map and the banners become the state record's arrays
//     (bytHeight and lngMapSize, bytColour, bytBanner1, bytBanner2), each picture let go
//     of as its pixels are copied; the skin and the two skies are held as they are loaded,
//     for the window and the skies' device contexts to take; the last step lists the
//     water cells (udtWater, intWaterSlot, bytWaterNow).
//   - The colour map is checked against the height map's side when the height map can
//     serve; when it cannot, only that it decodes.
//   - A role without a name (a drop that lacks it) is a fault in the words it is given.
//   - Once a picture cannot serve, the world will not fly: what was loaded is let go of at
//     once, and each picture after it is decoded only to check it and let go of at once
//     (with FaultsTold::All), so that its fault, if any, is told with the others while at
//     most one picture is held.
class WorldPictures {
 public:
  WorldPictures(PictureFolder pictures, FaultsTold told, std::string missingFault = "file not found");
  // Lets go of every picture still held, through the loader of the last step.
  ~WorldPictures();
  WorldPictures(const WorldPictures&) = delete;
  WorldPictures& operator=(const WorldPictures&) = delete;

  // Loads and checks the next picture (or, after the seventh, lists the water cells).
  // False once nothing is left to do: every step done, or told FaultsTold::First, the
  // first fault found.
  bool Step(PictureLoader& loader);
  // Every step at once.
  void LoadAll(PictureLoader& loader) {
    while (Step(loader)) {}
  }

  // Every fault found so far, in the order Load reads the pictures: empty when all seven
  // can serve (as far as the steps done have found).
  const std::vector<StartupFault>& AllFaults() const { return faults_; }
  const PictureFolder& Pictures() const { return pictures_; }

  // What the steps made, given over once (every step done): the caller holds the
  // pictures from then on.
  LoadedWorld HandOver();

 private:
  void LoadNext(PictureLoader& loader, PictureRole role);
  // A picture that cannot serve: told, and the world's pictures let go of.
  void Fault(StartupFault fault);
  void LetGo();
  Hbitmap& Held(PictureRole role);

  PictureFolder pictures_;
  FaultsTold told_;
  std::string missingFault_;
  std::size_t next_ = 0;      // the next step
  std::int32_t mapSize_ = 0;  // the height map's side; 0 while no height map can serve
  frmTerrain form_;
  Hbitmap skin_{}, nightSky_{}, daySky_{};
  std::vector<StartupFault> faults_;
  PictureLoader* loader_ = nullptr;  // of the last step: the one that holds the pictures
};

}  // namespace dunmarrow
