// What a folder holds, for the tests of how the generator writes its worlds.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "world.h"

namespace dunmarrow::worldgen_test {

// Everything in a folder, hidden entries included.
inline std::set<std::string> Listing(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

// The names of a world's seven pictures.
inline std::set<std::string> WorldNames() {
  const std::vector<std::string> names = worldgen::PictureNames();
  return {names.begin(), names.end()};
}

}  // namespace dunmarrow::worldgen_test
