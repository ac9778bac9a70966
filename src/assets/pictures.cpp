/*
 * Turns the picture files of one folder into the arrays and held bitmaps of a world, refusing a
 * picture whose size does not suit its role. WorldPictures takes one table entry per Step, and
 * LoadNext sends it through LoadChecked, directly or by way of the LoadHeightMap, LoadColourMap
 * and LoadBanner steps. The height map has to come before the colour map, whose size is compared
 * with its side. The first fault empties what was gathered and turns later loads into checks, and
 * a last step derives the water cells. HandOver then passes the bitmaps to the caller, while the
 * destructor releases those still held.
 */
#include "assets/pictures.h"

#include <array>
#include <cstdio>
#include <string>

#include "assets/water.h"

namespace dunmarrow {
namespace {

// Text that does not fit the 256 bytes is cut short by snprintf, never written past the end.
std::string Sized(const char* what, std::int32_t w, std::int32_t h, const char* rule) {
  char text[256];
  std::snprintf(text, sizeof text, "%s is %d x %d; %s", what, w, h, rule);
  return text;
}

// Takes the file name from the folder's own table, so a dropped world's fault shows the name as
// its file spells it.
StartupFault FaultFor(const PictureFolder& pictures, PictureRole role, std::string fault) {
  return StartupFault{pictures.names[static_cast<std::size_t>(role)], pictures.folder, std::move(fault)};
}

// Loads and checks one picture; on success the caller owns the loaded picture. The sizes
// the role allows go to the loader, which refuses a header outside them before decoding;
// the fault then says what the role allows, as for a decoded picture.
std::optional<StartupFault> LoadChecked(PictureLoader& platform, const PictureFolder& pictures, PictureRole role,
                                        std::int32_t mapSize, Hbitmap& picture, BitmapDescription& description) {
  // `mapSize` matters only to a role that must match the height map; the other callers pass 0. For
  // a colour map beside a 512 map, a header claiming 1024 x 1024 is refused here, and the claimed
  // size then goes through CheckPictureSize to give "it must be the same size as the height map,
  // 512 x 512".
  PictureLoad load = platform.LoadPicture(pictures.Path(platform, role), PictureLimitsFor(role, mapSize));
  if (load.picture == Hbitmap::null) {
    if (load.outsideLimits) {
      if (auto fault = CheckPictureSize(role, load.claimedWidth, load.claimedHeight, mapSize)) {
        return FaultFor(pictures, role, *fault);
      }
    }
    // Also reached when the claimed size breaks no rule of the role, so a failed load always
    // yields a fault, in the loader's words.
    return FaultFor(pictures, role, load.fault);
  }
  // The decoded size is checked even though the header passed, because the limits are only ranges:
  // 500 x 512 can lie within them and still not be square.
  description = platform.DescribeBitmap(load.picture);
  if (auto fault = CheckPictureSize(role, description.bmWidth, description.bmHeight, mapSize)) {
    platform.ReleasePicture(load.picture);
    return FaultFor(pictures, role, *fault);
  }
  // Set only on success. After a fault the caller's handle is unchanged and there is nothing for
  // it to release.
  picture = load.picture;
  return std::nullopt;
}

}  // namespace

const WorldPicture& PictureFileFor(PictureRole role) { return WorldPictureFor(role); }

std::string PictureFileName(PictureRole role) { return WorldPictureFor(role).name; }

std::string PicturePath(Platform& platform, PictureRole role) {
  return PictureFolder::Standard(platform.AppPath()).Path(platform, role);
}

PictureFolder PictureFolder::Standard(const std::string& folder) {
  PictureFolder pictures{folder, {}};
  // Indexed by each entry's role, so the names land correctly whatever the order of the table.
  for (const WorldPicture& file : kWorldPictures) pictures.names[static_cast<std::size_t>(file.role)] = file.name;
  return pictures;
}

std::string PictureFolder::Path(PictureLoader& loader, PictureRole role) const {
  return loader.PathInFolder(folder, ("\\" + names[static_cast<std::size_t>(role)]).c_str());
}

// Only the rule that matches the height map reads `mapSize`. The result is empty when the size
// will do, so callers test it for a fault and not for success.
std::optional<std::string> CheckPictureSize(PictureRole role, std::int32_t width, std::int32_t height,
                                            std::int32_t mapSize) {
  const WorldPicture& picture = WorldPictureFor(role);
  char rule[128];
  switch (picture.size) {
    case SizeRule::Any:
      return std::nullopt;  // drawn unscaled at (0, 0) over black
    case SizeRule::SquareMap:
      // The lower bound is tested apart from the power of two because 1 and 2 are powers of two as
      // well. An oversized side gets its own message below, since such a picture may meet
      // everything this one asks for.
      if (width != height || !IsPowerOfTwo(width) || width < kMinMapSide) {
        std::snprintf(rule, sizeof rule, "it must be square with a power-of-two side of at least %d", kMinMapSide);
        return Sized(picture.description, width, height, rule);
      }
      if (width > kMaxMapSide) {
        std::snprintf(rule, sizeof rule, "its side may be at most %d", kMaxMapSide);
        return Sized(picture.description, width, height, rule);
      }
      return std::nullopt;
    case SizeRule::SameAsMap:
      if (width != mapSize || height != mapSize) {
        std::snprintf(rule, sizeof rule, "it must be the same size as the height map, %d x %d", mapSize, mapSize);
        return Sized(picture.description, width, height, rule);
      }
      return std::nullopt;
    case SizeRule::AtLeast:
      if (width < picture.width || height < picture.height) {
        std::snprintf(rule, sizeof rule, "it must be at least %d x %d", picture.width, picture.height);
        return Sized(picture.description, width, height, rule);
      }
      return std::nullopt;
    case SizeRule::WidthAtLeast:
      // The width must match exactly, despite the rule's name; only the height may be larger.
      if (width != picture.width || height < picture.height) {
        std::snprintf(rule, sizeof rule, "it must be %d pixels wide and at least %d rows high", picture.width,
                      picture.height);
        return Sized(picture.description, width, height, rule);
      }
      return std::nullopt;
  }
  return std::nullopt;
}

// Must stay no stricter than CheckPictureSize: a size refused here that passes there would lose
// its size message and be reported with the loader's own fault. Bounds a rule does not mention
// keep the defaults of PictureLimits.
PictureLimits PictureLimitsFor(PictureRole role, std::int32_t mapSize) {
  const WorldPicture& picture = WorldPictureFor(role);
  PictureLimits limits;
  switch (picture.size) {
    case SizeRule::Any:
      break;
    case SizeRule::SquareMap:
      limits = PictureLimits{kMinMapSide, kMaxMapSide, kMinMapSide, kMaxMapSide};
      break;
    case SizeRule::SameAsMap:
      limits = PictureLimits{mapSize, mapSize, mapSize, mapSize};
      break;
    case SizeRule::AtLeast:
      limits.minWidth = picture.width;
      limits.minHeight = picture.height;
      break;
    case SizeRule::WidthAtLeast:
      limits.minWidth = limits.maxWidth = picture.width;
      limits.minHeight = picture.height;
      break;
  }
  return limits;
}

std::string StartupFault::Line() const {
  return Printable(file) + " (in " + Printable(folder) + "): " + Printable(fault);
}

std::vector<Byte> PixelCopy(const BitmapDescription& picture) {
  // Widened before multiplying, so a large picture does not overflow 32 bits. Rows count with
  // their padding: a 24-bit picture 5 pixels wide has 16 bytes a row, not 15.
  const std::size_t n = static_cast<std::size_t>(picture.bmWidthBytes) * static_cast<std::size_t>(picture.bmHeight);
  // Filled as it is made, so that its memory is written once.
  std::vector<Byte> copy;
  copy.reserve(n + 1);
  copy.assign(picture.bmBits, picture.bmBits + n);
  copy.push_back(0);
  return copy;
}

// Changes `form` only once the picture has passed, and sets the side that LoadColourMap later
// reads from it.
std::optional<StartupFault> LoadHeightMap(frmTerrain& form, PictureLoader& platform, const PictureFolder& pictures) {
  Hbitmap picture{};
  BitmapDescription d;
  if (auto fault = LoadChecked(platform, pictures, PictureRole::HeightMap, 0, picture, d)) return fault;
  const std::size_t cells = static_cast<std::size_t>(d.bmWidth) * static_cast<std::size_t>(d.bmHeight);
  form.lngMapSize = d.bmWidth;
  // The height of a cell is the blue byte of its pixel, read straight from the decoded
  // picture in one pass, each entry written once (the pixel copy and the extraction of a
  // raw array give the same bytes). The side is a power of two of at least 4, so rows
  // carry no padding and pixel i lies at byte 3i; the extraction's last step reads the
  // raw copy's trailing 0, so the last entry is 0.
  const Byte* blue = d.bmBits;
  // For a 4 x 4 map, cell 15 is read from byte 45 of 48, and the array ends up with 17 entries.
  // CollectWaterCells leaves out that last entry, so its 0 is not taken for water.
  std::vector<Byte> height;
  height.reserve(cells + 1);
  for (std::size_t i = 0; i < cells; ++i) height.push_back(blue[3 * i]);
  height.push_back(0);
  form.bytHeight = std::move(height);
  // Released only after the loop, which reads the picture's own memory through `blue`.
  platform.ReleasePicture(picture);
  return std::nullopt;
}

std::optional<StartupFault> LoadColourMap(frmTerrain& form, PictureLoader& platform, const PictureFolder& pictures) {
  Hbitmap picture{};
  BitmapDescription d;
  // Needs LoadHeightMap to have filled this same `form` first, as the side to match comes from
  // there.
  if (auto fault = LoadChecked(platform, pictures, PictureRole::ColourMap, form.lngMapSize, picture, d)) return fault;
  form.bytColour = PixelCopy(d);
  platform.ReleasePicture(picture);
  return std::nullopt;
}

std::optional<StartupFault> LoadBanner(frmTerrain& form, PictureLoader& platform, const PictureFolder& pictures,
                                       PictureRole banner) {
  Hbitmap picture{};
  BitmapDescription d;
  if (auto fault = LoadChecked(platform, pictures, banner, 0, picture, d)) return fault;
  (banner == PictureRole::Banner1 ? form.bytBanner1 : form.bytBanner2) = PixelCopy(d);
  platform.ReleasePicture(picture);
  return std::nullopt;
}

WorldPictures::WorldPictures(PictureFolder pictures, FaultsTold told, std::string missingFault)
    : pictures_(std::move(pictures)), told_(told), missingFault_(std::move(missingFault)) {}

// The loader of the last step must still exist here if any picture is held.
WorldPictures::~WorldPictures() { LetGo(); }

// Any role other than the skin and the night sky gives the day sky's handle, so call it for these
// three roles only.
Hbitmap& WorldPictures::Held(PictureRole role) {
  return role == PictureRole::Skin ? skin_ : role == PictureRole::NightSky ? nightSky_ : daySky_;
}

LoadedWorld WorldPictures::HandOver() {
  LoadedWorld world{pictures_, faults_, std::move(form_), skin_, nightSky_, daySky_};
  // Cleared so that the destructor does not release pictures the caller now owns. The form is
  // renewed too, having been moved from.
  skin_ = nightSky_ = daySky_ = Hbitmap::null;
  form_ = frmTerrain{};
  return world;
}

void WorldPictures::LetGo() {
  for (Hbitmap* held : {&skin_, &nightSky_, &daySky_}) {
    // Each handle is nulled after its release, so a repeated call releases nothing twice.
    if (*held != Hbitmap::null && loader_) loader_->ReleasePicture(*held);
    *held = Hbitmap::null;
  }
  // Drops the form's lngMapSize as well; `mapSize_` is kept apart from it so that a later colour
  // map can still be checked.
  form_ = frmTerrain{};
}

void WorldPictures::Fault(StartupFault fault) {
  // Recorded before letting go. From here on `faults_` is not empty, which is what makes LoadNext
  // only check.
  faults_.push_back(std::move(fault));
  LetGo();
}

bool WorldPictures::Step(PictureLoader& loader) {
  // Stored before loading, because a fault during this very step releases the held pictures
  // through it.
  loader_ = &loader;
  if (next_ < kPictureCount) {
    LoadNext(loader, kWorldPictures[next_++].role);
    // Moves past the water step too, so this call and every later one return false.
    if (told_ == FaultsTold::First && !faults_.empty()) next_ = kPictureCount + 1;
    // Still true after the last picture, when `next_` equals kPictureCount: one more call is due
    // for the water cells.
    return next_ <= kPictureCount;
  }
  if (next_ == kPictureCount) {
    ++next_;
    // Skipped after a fault, when the form has been emptied and there are no heights to list.
    if (faults_.empty()) CollectWaterCells(form_);
  }
  return false;
}

void WorldPictures::LoadNext(PictureLoader& loader, PictureRole role) {
  if (pictures_.names[static_cast<std::size_t>(role)].empty()) {
    // The folder has no name for this role, so the fault uses the world's standard one. A height
    // map missing this way leaves `mapSize_` at 0.
    Fault(StartupFault{PictureFileName(role), pictures_.folder, missingFault_});
    return;
  }
  // Once the world cannot fly, a picture is only decoded to check it: its fault is told
  // with the others, in one message, and it is let go of at once.
  const bool onlyChecked = !faults_.empty();
  Hbitmap picture{};
  BitmapDescription d;
  switch (role) {
    case PictureRole::Skin:
    case PictureRole::NightSky:
    case PictureRole::DaySky:
      if (auto fault = LoadChecked(loader, pictures_, role, 0, picture, d)) return Fault(std::move(*fault));
      if (onlyChecked) {
        loader.ReleasePicture(picture);
      } else {
        Held(role) = picture;
      }
      return;
    case PictureRole::HeightMap:
      if (!onlyChecked) {
        if (auto fault = LoadHeightMap(form_, loader, pictures_)) return Fault(std::move(*fault));
        mapSize_ = form_.lngMapSize;
        return;
      }
      if (auto fault = LoadChecked(loader, pictures_, role, 0, picture, d)) return Fault(std::move(*fault));
      // The side is kept though the heights are not, so a good height map after a faulty skin
      // still serves to check the colour map.
      mapSize_ = d.bmWidth;
      loader.ReleasePicture(picture);
      return;
    case PictureRole::ColourMap:
      if (mapSize_ == 0) {
        // No side to hold it against: only whether it decodes.
        const PictureLoad load = loader.LoadPicture(pictures_.Path(loader, role), PictureLimits{});
        if (load.picture == Hbitmap::null) return Fault(FaultFor(pictures_, role, load.fault));
        loader.ReleasePicture(load.picture);
        return;
      }
      if (!onlyChecked) {
        if (auto fault = LoadColourMap(form_, loader, pictures_)) return Fault(std::move(*fault));
        return;
      }
      // Uses `mapSize_` and not the form's side, which was reset when the first fault was
      // recorded.
      if (auto fault = LoadChecked(loader, pictures_, role, mapSize_, picture, d)) return Fault(std::move(*fault));
      loader.ReleasePicture(picture);
      return;
    case PictureRole::Banner1:
    case PictureRole::Banner2:
      if (!onlyChecked) {
        if (auto fault = LoadBanner(form_, loader, pictures_, role)) return Fault(std::move(*fault));
        return;
      }
      if (auto fault = LoadChecked(loader, pictures_, role, 0, picture, d)) return Fault(std::move(*fault));
      loader.ReleasePicture(picture);
      return;
  }
}

}  // namespace dunmarrow
