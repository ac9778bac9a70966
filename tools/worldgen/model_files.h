// The elevation models every build reads with the program's own code: SRTM .hgt tiles
// (no library) and GeoTIFF (through libtiff, built from Debian's source package for the
// Windows and web builds), so that the same file gives the same world on Linux, Windows
// and the page.
//
// A model is read from itself alone: the file named, a regular file (a FIFO, a device
// or a socket is refused without waiting), never a side file (.aux.xml, a world file,
// .ovr overviews, .msk masks: a GeoTIFF's georeferencing and no-data value come from its
// own tags), never a path of GDAL's virtual file systems (/vsizip/, /vsicurl/, ...).
//
//   - .hgt: a square of N x N big-endian 16-bit heights (N = 1201 or 3601 for SRTM's
//     3 and 1 arc-second tiles; any N from 2), its south-west corner in its name
//     (N46E007.hgt), -32768 for no data.
//   - GeoTIFF: north-up (no rotation), one band of 8- to 64-bit integers or floats
//     (the first sample where there are more), in strips or tiles, uncompressed or
//     compressed with LZW, PackBits or DEFLATE; in longitude and latitude (degrees), in
//     a projection's metres or feet, or without georeferencing; its no-data value from
//     GDAL's tag.
#pragma once

#include <memory>
#include <string>

#include "platform/host/host_files.h"
#include "terrain_field.h"

namespace dunmarrow::worldgen {

// Why `path` is refused before anything is opened (a virtual file system's prefix);
// empty when it may be opened.
std::string RefusedModelPath(const std::string& path);

// `path` opened for reading if it is a regular file, never waiting on a FIFO, a device
// or a socket; null with `fault` in words otherwise.
std::unique_ptr<FileParts> OpenModelFile(const std::string& path, std::string& fault);

// Whether `path` is a model OpenOwnModel reads (by its first bytes or its name); false
// when it cannot be opened at all (OpenOwnModel then says why).
bool IsOwnModel(const std::string& path);

// Opens a .hgt tile or a GeoTIFF; any other file is refused with status 1.
OpenedModel OpenOwnModel(const std::string& path);

}  // namespace dunmarrow::worldgen
