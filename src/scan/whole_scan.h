// The whole reading's scanner: reads a scene file as POV-Ray reads it (keywords, comments,
// strings, directives) and builds the same tables as the classic scanner, with flat
// triangles, the triangles' own textures and uv, the statements after a mesh's triangles and
// unions of triangles.
#pragma once

#include <string>
#include <string_view>

#include "state/app_state.h"
#include "state/controls.h"
#include "text/status.h"

namespace polyknit {

// Scans the file at `path` into `scan` (emptied first) and shows its progress on `controls`
// ("Scanning NAME for meshes. (N%)", about a hundred steps by bytes).
//
// A row of scan.meshes for every `mesh { ... }` (the keyword itself, not "mesh" inside a
// comment, a string, `mesh2` or an identifier) and for every `union { ... }` whose members are
// all triangles (smooth or flat, `object { triangle {...} ... }` with an identifier texture
// and literal modifiers, which are baked into its numbers, and unions of such members, whose
// own modifiers are baked too). `mesh2` objects are passed over. A row's corners are three per
// triangle kept, in input order; the pool, the bounds, center and viewSize follow the classic
// scanner's rules, so that a file of plain smooth triangles gives exactly its tables.
//
// Left out (scan.leftOut): triangles with a vector that is not a literal vector of plain
// numbers; nothing is ever taken from beyond a triangle's own closing brace. Left out
// (scan.zeroArea): triangles, flat or smooth, whose corners give a cross product of squared
// length 0, as POV-Ray drops them.
//
// The file is read through a read-only memory map. Fails, with the system's reason, when the
// file could not be opened or mapped, or is no regular file ("Not a regular file", without
// blocking on a FIFO); `scan` is then empty.
Status ScanWholeMeshes(const std::string& path, ScanResult& scan, Controls& controls);

// The same scan over `text`, as the bytes of a file named `name` (the name the progress
// messages show).
void ScanWholeMeshesInText(std::string_view text, const std::string& name, ScanResult& scan,
                           Controls& controls);

}  // namespace polyknit
