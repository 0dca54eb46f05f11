// The whole reading's scanner: reads a scene file as POV-Ray reads it (keywords, comments,
// strings, directives) and builds the same tables as the classic scanner, with flat
// triangles, the triangles' own textures and uv, the statements after a mesh's triangles and
// unions of triangles.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "state/app_state.h"
#include "state/controls.h"
#include "text/status.h"

namespace polyknit {

// How the whole reading shares its work among threads. With more than one, the text is cut
// at line starts into chunks that a pool of threads reads ahead, each as the body of a mesh
// (its triangles, into tables of its own); the reading in file order takes a chunk's tables
// over where it arrives at the chunk's start inside a mesh body, and reads the text itself
// wherever a chunk began inside something else (a comment, a string, a triangle, a union).
// Where a chunk's reading stops (a mesh's end, another mesh's start), it reads on from the
// next line in the chunk that starts with a triangle's keyword, as a part of its own, which
// is taken over in turn: a file of many meshes is shared out as one large mesh is.
// The result is the sequential reading's, table for table and id for id.
struct ScanThreads {
    int threads = 1;             // 1: the sequential reading; 0 or less: one per hardware thread
    std::size_t chunkBytes = 0;  // the text a thread takes at a time; 0: chosen by the size
    // A chunk begins at the first line on from its place that starts with a triangle's keyword,
    // when one is near; otherwise (and always without this) at the next line start.
    bool seekTriangles = true;
    // A chunk is read in at most 1 + its bytes / partBytes parts, so that a text of short
    // lines that each start a triangle's keyword and stop the reading at once does not make
    // a part of each.
    std::size_t partBytes = 1024;
};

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
//
// Every call on `controls` comes from the calling thread; the pool's threads are joined
// before it returns, a stopped scan included.
Status ScanWholeMeshes(const std::string& path, ScanResult& scan, Controls& controls,
                       const ScanThreads& threads = {});

// The same scan over `text`, as the bytes of a file named `name` (the name the progress
// messages show).
void ScanWholeMeshesInText(std::string_view text, const std::string& name, ScanResult& scan,
                           Controls& controls, const ScanThreads& threads = {});

}  // namespace polyknit
