// The mesh scanner: reads the input file once and builds the mesh and corner tables.
#pragma once

#include <string>

#include "state/app_state.h"
#include "state/controls.h"

namespace polyknit {

// Scans state.inFile for meshes of smooth triangles: fills
// meshes, corners, the pool, the bounds and derived values, adds one checked entry per mesh to
// the mesh list, writes the input summary and shows progress. False, with `error` holding the
// system's reason, when the file could not be opened or read; the tables are then those of a
// scan that found nothing.
bool MeshScan(AppState& state, Controls& controls, std::string* error = nullptr);

// The input summary text of the last scan (seven lines joined by "\r").
std::string InputSummary(const AppState& state, std::int64_t fileSize);

}  // namespace polyknit
