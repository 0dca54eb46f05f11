// The mesh scanner: reads the input file once and builds the mesh and corner tables.
#pragma once

#include <string>

#include "state/app_state.h"
#include "state/controls.h"

namespace polyknit {

// Scans the file at `path` for meshes of smooth triangles into `scan` (emptied first): the
// mesh and corner tables, the pool, the bounds and the values derived from them, and the
// triangles left out; shows its progress on `controls`. False, with `error` holding the
// system's reason, when the file could not be opened or read; `scan` then holds what was
// read before.
bool ScanMeshes(const std::string& path, ScanResult& scan, Controls& controls,
                std::string* error = nullptr);

// The input summary of a scan of the file `fileName` of `fileSize` bytes (seven lines joined
// by "\r").
std::string InputSummary(const ScanResult& scan, const std::string& fileName,
                         std::int64_t fileSize);

}  // namespace polyknit
