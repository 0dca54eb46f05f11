// The mesh scanner: reads the input file (or a text in memory) once and builds the mesh and
// corner tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/app_state.h"
#include "state/controls.h"
#include "text/status.h"

namespace polyknit {

// Scans the file at `path` for meshes of smooth triangles into `scan` (emptied first): the
// mesh and corner tables, the pool, the bounds and the values derived from them, and the
// triangles left out; shows its progress on `controls`. Fails, with the system's reason,
// when the file could not be opened or read; `scan` then holds what was read before.
Status ScanMeshes(const std::string& path, ScanResult& scan, Controls& controls);

// The same scan over `text`, read as the bytes of a file named `name` (the name the progress
// messages show). It reads through the same line reader, in the same blocks, as a file.
void ScanMeshesInText(std::string_view text, const std::string& name, ScanResult& scan,
                      Controls& controls);

// The input summary of a scan of the file `fileName` of `fileSize` bytes (seven lines joined
// by "\r"; the faces line ends in " (N flat)" where flat faces were kept).
std::string InputSummary(const ScanResult& scan, const std::string& fileName,
                         std::int64_t fileSize);

}  // namespace polyknit
