// The Linux terrain import's reader: the program's own readers for SRTM .hgt tiles and
// GeoTIFF (model_files.h, the same on every build), and GDAL for ASCII grids and 16-bit
// PNG.
//
// GDAL is kept to the model's own file: only its ASCII grid and PNG drivers may open a
// model (no VRT, nothing that names other files), the path is refused if it is one of
// GDAL's virtual file systems (/vsizip/, /vsicurl/, ...), the file must be a regular
// file (a FIFO, a device or a socket is refused without waiting), no side file is read
// (no .aux.xml, no world file, no .prj: GDAL is told the model has no sibling files),
// and GDAL's network access is off for the whole process before its first open. The
// cells are read at the model's own resolution (never an overview), with GDAL's block
// cache set from the rows being read across the part read, not from the machine's memory.
#pragma once

#include <string>

#include "terrain_field.h"

namespace dunmarrow::worldgen {

// Opens the model at `path` (a ModelOpener).
OpenedModel OpenElevationModel(const std::string& path);

// GDAL's settings for the process, made once before its first open; called by
// OpenElevationModel, and by the program's start so that no thread opens anything before.
void KeepGdalToTheModel();

// The cache GDAL is given for reading `rows` rows at a time (the rows read at once and
// a block's) of `rowBytes` bytes each (the blocks across the part read): twice that, at
// least 4 MiB and at most 256 MiB.
long long GdalCacheBytes(long long rows, long long rowBytes);

}  // namespace dunmarrow::worldgen
