// AppState: the one record of program state, owned by the application and passed by
// reference to every procedure that works on it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "state/pod_vector.h"
#include "state/vector_pool.h"

namespace polyknit {

// One row of the mesh table, in the order the meshes stand in the input.
struct MeshRow {
    std::string name;            // "Mesh000", "Mesh001", ... "Mesh1000"
    std::int64_t faceCount = 0;  // smooth triangles read for the mesh
    int textureRow = 0;          // row of `textures`; 0 = no texture
    bool included = true;        // drawn in the preview and converted
    std::int64_t firstCorner = 0;  // its corners are rows firstCorner .. firstCorner + 3 * faceCount - 1
};

// One row of the corner table: three consecutive rows per triangle, in input order. The
// owning mesh follows from the mesh rows' corner ranges (the rows of a mesh are contiguous).
struct CornerRow {
    std::uint32_t vertex = 0;  // pool id of the corner's canonical vertex text
    std::uint32_t normal = 0;  // pool id of the corner's canonical normal text
};

// One row of the texture table; row r is entry r of the texture box.
struct TextureRow {
    std::string name;          // empty in row 0, "(no texture)"
    std::int64_t useCount = 0;  // meshes (included or not) assigned this row
    int listPosition = 0;      // 1-based place in the written texture_list, 0 = not written
};

// A file chosen by the Input or Output command: its full path; name and size are read from
// the file system when needed.
struct FileRef {
    std::string path;
    bool IsSet() const { return !path.empty(); }
    std::string Name() const;  // the name without its folder
};

// What a scan left out of its meshes: triangles whose vectors did not all stand inside their
// own block, and the line of the first of them.
struct LeftOutTriangles {
    std::int64_t count = 0;
    std::int64_t firstLine = 0;
};

struct AppState {
    // Files
    FileRef inFile;
    FileRef outFile;

    // Counts
    std::int64_t meshCount = 0;
    std::int64_t cornerCount = 0;
    std::int64_t usedCornerCount = 0;
    std::int64_t selCount = 0;

    // Tables of the last scan
    std::vector<MeshRow> meshes;
    PodVector<CornerRow> corners;
    VectorPool pool;
    LeftOutTriangles leftOut;

    // Bounds of every vertex and normal read in the last scan, and the values derived from them
    Vec3 vertMin, vertMax, normMin, normMax;
    Vec3 center;
    double viewSize = 0;
    double vertMinSum = 0, vertMaxSum = 0, vertSpan = 0;
    double normMinSum = 0, normMaxSum = 0, normSpan = 0;

    // Conversion index. The included corners, mesh by mesh in corner order, are the output
    // corners (three per output face): a corner's vertex index is vertRemap[its vertex id], its
    // normal index normRemap[its normal id], its texture row that of its mesh. The writer maps
    // the corners as it writes them, so no table of output corners is held.
    PodVector<std::uint32_t> vertRemap;  // pool id -> index into vertList; kNoId: not included
    PodVector<std::uint32_t> normRemap;  // pool id -> index into normList; kNoId: not included
    PodVector<std::uint32_t> vertList;  // pool ids of the distinct vertex texts, first appearance order
    PodVector<std::uint32_t> normList;  // the same for normal texts
    std::int64_t vertTop = -1;
    std::int64_t normTop = -1;

    // Textures
    std::vector<TextureRow> textures;
    int textureTop = 0;
    std::array<std::string, 8> palette{"<1,1,1>", "<1,0,0>", "<0,1,0>", "<0,0,1>",
                                       "<1,1,0>", "<1,0,1>", "<0,1,1>", "<0,0,0>"};

    // View and selection
    int selMesh = 0;
    int showMode = 0;  // 0 all included, 1 highlight selected, 2 only selected
    std::array<int, 2> viewAngle{0, 0};  // [0] about y, [1] about x, degrees -180..180
    bool perspective = false;
    bool loaded = false;

    // Output options and misc
    std::string objName = "MeshObject";
    bool withScene = false;
    std::chrono::steady_clock::time_point startTime{};
    double pi = 3.14159265358979323846;
};

// The defaults the main window gives AppState when it loads.
void ResetToStartDefaults(AppState& state);

// Forgets the texture names: a single row 0 standing for "(no texture)".
void ResetTextures(AppState& state);

// The view size the preview and its surface work with: viewSize, or 1 where viewSize is 0
// or not finite (all vertices at one point, or no vertex read), so nothing divides by zero.
double PreviewViewSize(const AppState& state);

// The mesh that owns corner row `corner` (binary search over the mesh rows).
int MeshOfCorner(const AppState& state, std::int64_t corner);

}  // namespace polyknit
