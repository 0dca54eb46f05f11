// The program's state, in the parts that belong together: the scan result, the view and
// selection, the texture names, the conversion result and the output options.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "state/pod_vector.h"
#include "state/vector_pool.h"
#include "text/vec3.h"

namespace polyknit {

// How a scene's text is read.
enum class Reading {
    Whole,    // as POV-Ray reads it: keywords, comments, strings, flat triangles, the file's
              // textures, uv and modifiers
    Classic,  // smooth triangles only, "mesh" found anywhere in the text, nothing else kept
};

// A statement of a mesh body that stands after its triangles, as the file wrote it (POV-Ray
// takes a body's triangles first, then everything else, in order).
enum class BodyItemKind : std::uint8_t {
    Texture,       // texture { ... } (a layered texture is several, in order)
    InsideVector,  // inside_vector <x, y, z>
    Translate,     // translate <v>
    Rotate,        // rotate <v>
    Scale,         // scale <v> or scale f
    Matrix,        // matrix <12 numbers>
    Transform,     // transform { ... }
    Other,         // any other object statement (no_shadow, hollow, interior {...}, ...)
};

struct BodyItem {
    BodyItemKind kind = BodyItemKind::Other;
    std::string text;  // the whole statement as written, e.g. "translate <-25,0,-25>"
    // For the modifiers and inside_vector: the numbers when they are all literal (translate,
    // rotate, inside_vector and scale: 3, a uniform scale repeated; matrix: 12, row by row as
    // written; transform: its contents as one matrix), else `literal` is false.
    bool literal = false;
    double values[12] = {};
};

enum class MeshKind : std::uint8_t { Mesh, Union };

// One row of the mesh table, in the order the meshes stand in the input.
struct MeshRow {
    std::string name;            // "Mesh000", "Mesh001", ... "Mesh1000"
    std::int64_t faceCount = 0;  // triangles read for the mesh (smooth and flat)
    int textureRow = 0;          // row of `textures`; 0 = no texture
    bool included = true;        // drawn in the preview and converted
    std::int64_t firstCorner =
        0;  // its corners are rows firstCorner .. firstCorner + 3 * faceCount - 1

    // Whole reading only.
    std::string declaredName;  // NAME of "#declare NAME = mesh {", empty when none
    MeshKind kind = MeshKind::Mesh;
    std::int64_t flatFaces = 0;  // of faceCount, the flat triangles
    std::vector<BodyItem> tail;  // the statements after the triangles, in order
    bool evaluates = false;      // its body uses #if, #while, #for or a macro
};

// One row of the corner table: three consecutive rows per triangle, in input order. The
// owning mesh follows from the mesh rows' corner ranges (the rows of a mesh are contiguous).
struct CornerRow {
    std::uint32_t vertex = 0;  // pool id of the corner's canonical vertex text
    std::uint32_t normal = 0;  // pool id of the corner's canonical normal text
};

// One row of the texture table; row r is entry r of the texture box.
struct TextureRow {
    std::string name;           // empty in row 0, "(no texture)"
    std::int64_t useCount = 0;  // meshes (included or not) assigned this row, and 1 for the
                                // triangles that have it as their own
    int listPosition = 0;       // 1-based place in the written texture_list, 0 = not written
    // A texture of the file that is not a plain identifier: its text as written
    // ("texture { pigment { rgb 1 } }"), which the texture_list holds in place of
    // "texture{name}". Empty for names.
    std::string text;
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

// The bounds of the vertices, or of the normals, a scan read.
struct Bounds {
    Vec3 min;
    Vec3 max;
};

// What the scan of the input found: the mesh and corner tables, the distinct vector texts,
// their bounds and the values derived from them. Nothing of an earlier file survives a scan.
struct ScanResult {
    std::vector<MeshRow> meshes;
    PodVector<CornerRow> corners;
    VectorPool pool;
    Bounds vertices;
    Bounds normals;
    Vec3 center;          // the middle of the vertex bounds
    double viewSize = 0;  // 1.2 x the diagonal of the vertex bounds
    LeftOutTriangles leftOut;

    // Whole reading only. Triangles' own textures: the distinct texture identifiers, in order
    // of first appearance, and per corner the index of its texture among them, or -1 where
    // the corner takes its mesh's (a triangle's texture gives its three corners the same
    // index, a texture_list one each). Empty while no triangle has a texture.
    std::vector<std::string> textureNames;
    PodVector<std::int32_t> cornerTextures;
    // Triangles' uv_vectors: the distinct canonical texts "<u, v>", in order of first
    // appearance, and per corner the index of its text, or -1 for a triangle without uv (POV-Ray
    // gives it <0, 0>). Empty while no triangle has uv.
    std::vector<std::string> uvTexts;
    PodVector<std::int32_t> cornerUvs;
    LeftOutTriangles zeroArea;  // flat triangles left out: their corners give no normal

    std::int64_t MeshCount() const { return static_cast<std::int64_t>(meshes.size()); }
    std::int64_t CornerCount() const { return static_cast<std::int64_t>(corners.size()); }
};

// What the preview shows of the meshes.
enum class ShowMode {
    All = 0,                // every included mesh
    HighlightSelected = 1,  // every included mesh, the others grey
    OnlySelected = 2,       // the selected mesh alone
};

// The two view angles in degrees, -180..180.
struct ViewAngles {
    int horizontal = 0;  // turn about y
    int vertical = 0;    // turn about x
    bool operator==(const ViewAngles&) const = default;
};

// The view of the meshes and the user's selection among them.
struct ViewState {
    int selectedMesh = 0;  // the mesh the texture choices act on; -1 with no file loaded
    ShowMode showMode = ShowMode::All;
    ViewAngles angles;
    bool perspective = false;
    bool shaded = false;  // faces filled and lit from the eye, instead of their edges as lines
    // The part of the surface shown: its middle (surface units) and the magnification, 1
    // showing the whole view size. Set back to the whole at every load.
    double zoom = 1;
    double panX = 0;
    double panY = 0;
    std::int64_t includedCount = 0;  // meshes included, kept with every change
};

// The conversion index. The included corners, mesh by mesh in corner order, are the output
// corners (three per output face): a corner's vertex index is vertexRemap[its vertex id], its
// normal index normalRemap[its normal id], its texture row that of its mesh. The writer maps
// the corners as it writes them, so no table of output corners is held.
struct ConversionResult {
    PodVector<std::uint32_t> vertexRemap;  // pool id -> index into vertices; kNoId: not included
    PodVector<std::uint32_t> normalRemap;  // pool id -> index into normals; kNoId: not included
    PodVector<std::uint32_t>
        vertices;  // pool ids of the distinct vertex texts, first appearance order
    PodVector<std::uint32_t> normals;  // the same for normal texts
    std::int64_t usedCorners = 0;      // corners of the included meshes

    // Meshes whose modifiers are baked into their numbers (the included meshes' modifiers
    // differ): their corner rows with the moved vertices and normals, and per mesh row the
    // first of them, or -1 where the mesh's own rows are written.
    PodVector<CornerRow> bakedCorners;
    std::vector<std::int64_t> bakedFirst;
    // The textures of baked meshes, written after the texture table's in the texture_list: a
    // texture that stood before the modifiers takes them along, one after them is as written.
    // Per mesh row the index of its texture here, or -1 where its texture row applies.
    std::vector<std::string> bakedTextures;
    std::vector<int> bakedTexture;
    // The statements written on the object after its index blocks, and what the conversion
    // could not carry over (for its message).
    std::vector<std::string> tail;
    std::vector<std::string> notes;
};

// The choices of the output file.
struct OutputOptions {
    std::string objectName = "MeshObject";
    bool withScene = false;  // texture declarations and the default scene ahead of the object
};

// The program's state, owned by the application and passed by reference.
struct AppState {
    FileRef inFile;
    FileRef outFile;
    bool loaded = false;               // a file with meshes is loaded
    Reading reading = Reading::Whole;  // how the next load reads its file
    int scanThreads = 0;  // threads the scan and the write may use; 0: one per hardware thread

    ScanResult scan;
    ViewState view;
    // The texture names: row r is entry r of the texture box; row 0 stands for no texture.
    std::vector<TextureRow> textures;
    ConversionResult conversion;
    OutputOptions output;

    std::chrono::steady_clock::time_point startTime{};  // of the command running

    int LastTextureRow() const { return static_cast<int>(textures.size()) - 1; }
};

// The defaults the main window gives AppState when it loads.
void ResetToStartDefaults(AppState& state);

// Forgets the texture names: a single row 0 standing for "(no texture)".
void ResetTextures(AppState& state);

// Empties `scan` for a new scan: nothing of an earlier file survives.
void ClearScan(ScanResult& scan);

// The centre (the middle of the vertex bounds) and the view size (1.2 x their diagonal) of a
// scan, formed again without overflow (halves, hypot) where the bounds are near the largest
// double, and saturated where they still overflow.
void DeriveViewValues(ScanResult& scan);

// The view size the preview and its surface work with: viewSize, or 1 where viewSize is 0
// or not finite (all vertices at one point, or no vertex read), so nothing divides by zero.
double PreviewViewSize(const AppState& state);

// The index in mesh.tail of the mesh's own texture as the texture table takes it: the one
// texture statement that stands before every modifier of the tail; -1 when there is none, or
// several (a layered texture stays in the tail).
int OwnTextureItem(const MeshRow& mesh);

// The row of the texture table that stands for a texture of the file, `texture` being a bare
// identifier ("Gold"), "texture { Gold }" or a whole texture text: the row of that name where
// the texture is an identifier, else the row holding that text; 0 when there is none. A
// file's identifiers are POV-Ray's, so they are matched case and all.
int FileTextureRow(const AppState& state, std::string_view texture);

// True for the tail statements that move the mesh.
bool IsModifier(BodyItemKind kind);

// The corner rows the conversion writes for mesh row `mesh`: its baked rows where its
// modifiers were baked, else its own.
inline const CornerRow* OutputCorners(const AppState& state, std::size_t mesh) {
    const std::vector<std::int64_t>& baked = state.conversion.bakedFirst;
    if (mesh < baked.size() && baked[mesh] >= 0)
        return state.conversion.bakedCorners.data() + baked[mesh];
    return state.scan.corners.data() + state.scan.meshes[mesh].firstCorner;
}

// An included mesh with faces as the conversion writes it: its output corner rows
// (OutputCorners), its row, the row of its first corner in the scan's table, and where its
// faces stand among the output faces (those of the included meshes, in table order).
struct OutputRun {
    const CornerRow* corners;
    std::size_t mesh;
    std::int64_t firstCorner;
    std::int64_t firstFace;
    std::int64_t faces;
};

// The runs of the output faces: the included meshes with faces, in table order.
std::vector<OutputRun> OutputRuns(const AppState& state);

}  // namespace polyknit
