#include "scan/mesh_scan.h"

#include <cmath>

#include "preview/mesh_list.h"
#include "scan/format.h"
#include "scan/quick_vector.h"
#include "scan/readers.h"

namespace polyknit {

namespace {

bool ContainsMesh(std::string_view token) {
    for (std::size_t i = 0; i + 4 <= token.size(); ++i) {
        if ((token[i] | 0x20) == 'm' && (token[i + 1] | 0x20) == 'e' &&
            (token[i + 2] | 0x20) == 's' && (token[i + 3] | 0x20) == 'h') {
            return true;
        }
    }
    return false;
}

enum class PassEnd {
    Entry,  // the entry's block closed; reading goes on after its "}"
    Mesh,   // a "}" closed the mesh body itself; the mesh search goes on after it
    File,   // the file ended
};

// Passes over a "/* ... */" comment (nested) whose opening is just before `pos`.
bool PassBlockComment(LineCursor& cursor, std::size_t& pos) {
    int depth = 1;
    for (;;) {
        const std::string_view line = cursor.line;
        while (pos < line.size()) {
            if (line[pos] == '*' && pos + 1 < line.size() && line[pos + 1] == '/') {
                pos += 2;
                if (--depth == 0) return true;
            } else if (line[pos] == '/' && pos + 1 < line.size() && line[pos + 1] == '*') {
                pos += 2;
                ++depth;
            } else {
                ++pos;
            }
        }
        if (cursor.stream.AtEndOfStream()) return false;
        cursor.line = cursor.stream.ReadLine();
        pos = 0;
    }
}

// Passes over an entry from `pos` by counting braces, comments passed over whole. `depth` is
// the number of the entry's blocks already open. On return `pos` is just after the brace that
// ended the pass.
PassEnd PassOver(LineCursor& cursor, std::size_t& pos, int depth) {
    for (;;) {
        const std::string_view line = cursor.line;
        while (pos < line.size()) {
            const char c = line[pos];
            if (c == '/' && pos + 1 < line.size() && line[pos + 1] == '/') {
                pos = line.size();
                break;
            }
            if (c == '/' && pos + 1 < line.size() && line[pos + 1] == '*') {
                pos += 2;
                if (!PassBlockComment(cursor, pos)) return PassEnd::File;
                break;  // the comment may have ended on a later line
            }
            ++pos;
            if (c == '{') {
                ++depth;
            } else if (c == '}') {
                if (depth == 0) return PassEnd::Mesh;
                if (--depth == 0) return PassEnd::Entry;
            }
        }
        if (pos < cursor.line.size()) continue;
        if (cursor.stream.AtEndOfStream()) return PassEnd::File;
        cursor.line = cursor.stream.ReadLine();
        pos = 0;
    }
}

// ReadToken(pos, end, cursor, "{"), quicker where the next token is the keyword of a smooth
// triangle at the start of the next line, as exporters write one per line.
std::string_view NextToken(std::size_t& pos, std::size_t& end, LineCursor& cursor) {
    constexpr std::string_view kKeyword = "smooth_triangle";
    if (pos >= cursor.line.size() && !cursor.stream.AtEndOfStream()) {
        // Nothing is left on this line: ReadToken would go on at the start of the next one.
        cursor.line = cursor.stream.ReadLine();
        pos = 0;
    }
    const std::string_view line = cursor.line;
    std::size_t start = pos;
    while (start < line.size() && IsBlank(line[start])) ++start;
    const std::size_t after = start + kKeyword.size();
    if (line.compare(start, kKeyword.size(), kKeyword) == 0 &&
        (after == line.size() || IsBlank(line[after]) || line[after] == '{')) {
        pos = start;
        end = after;
        return line.substr(start, kKeyword.size());
    }
    return ReadToken(pos, end, cursor, '{');
}

void ComputeDerivedValues(AppState& s) {
    const double dx = s.vertMax.x - s.vertMin.x;
    const double dy = s.vertMax.y - s.vertMin.y;
    const double dz = s.vertMax.z - s.vertMin.z;
    s.viewSize = 1.2 * std::sqrt(dx * dx + dy * dy + dz * dz);
    s.vertMinSum = s.vertMin.x + s.vertMin.y + s.vertMin.z;
    s.vertMaxSum = s.vertMax.x + s.vertMax.y + s.vertMax.z;
    s.vertSpan = s.vertMaxSum - s.vertMinSum;
    s.normMinSum = s.normMin.x + s.normMin.y + s.normMin.z;
    s.normMaxSum = s.normMax.x + s.normMax.y + s.normMax.z;
    s.normSpan = s.normMaxSum - s.normMinSum;
    s.center = {(s.vertMin.x + s.vertMax.x) / 2, (s.vertMin.y + s.vertMax.y) / 2,
                (s.vertMin.z + s.vertMax.z) / 2};
}

}  // namespace

std::string InputSummary(const AppState& state, std::int64_t fileSize) {
    const double corners = static_cast<double>(state.cornerCount);
    return "INPUT FILE\r"
           "File name:  " +
           state.inFile.Name() +
           "\r"
           "File size:  " +
           FormatValue(static_cast<double>(fileSize), "#,0 bytes") +
           "\r"
           "# meshes:   " +
           PlainNumber(state.meshCount) +
           "\r"
           "# faces:    " +
           FormatValue(corners / 3, "#,0") +
           "\r"
           "# vertices: " +
           FormatValue(corners, "#,0") +
           "\r"
           "# normals:  " +
           FormatValue(corners, "#,0");
}

bool MeshScan(AppState& state, Controls& controls, std::string* error) {
    state.meshCount = 0;
    state.cornerCount = 0;
    state.meshes.clear();
    state.corners.release();
    state.pool.Clear();
    // Nothing of an earlier file survives a scan: bounds and derived values start at 0, and
    // the conversion index (which refers to the old pool) is dropped.
    state.vertMin = state.vertMax = state.normMin = state.normMax = state.center = Vec3{};
    state.viewSize = 0;
    state.vertMinSum = state.vertMaxSum = state.vertSpan = 0;
    state.normMinSum = state.normMaxSum = state.normSpan = 0;
    state.vertRemap.release();
    state.normRemap.release();
    state.vertList.release();
    state.normList.release();
    state.vertTop = state.normTop = -1;
    state.usedCornerCount = 0;

    const std::string name = state.inFile.Name();
    const std::int64_t lineCount = state.lineCount > 0 ? state.lineCount : 1;
    const std::int64_t every = lineCount / 100 + 1;

    TextReader stream;
    std::string openError;
    if (!stream.Open(state.inFile.path, &openError)) {
        if (error) *error = openError;
        controls.SetProgress(0);
        return false;
    }

    const auto progress = [&] {
        const std::int64_t n = stream.Line();
        if (n % every != 0) return;
        const double fraction = static_cast<double>(n) / static_cast<double>(lineCount);
        controls.SetProgress(static_cast<float>(fraction * 100));
        controls.SetMessage("Scanning " + name + " for meshes. (" + FormatValue(fraction, "0%") +
                            ")");
    };

    LineCursor cursor{stream, stream.ReadLine()};
    bool initialise = true;
    std::size_t pos = 0;
    std::size_t end = 0;
    std::string vectorText;
    QuickVectorReader quick;

    for (;;) {
        pos = FindInStream(pos, cursor, "mesh");
        progress();
        if (pos == kNotFound) break;
        pos = FindInStream(pos, cursor, "{");
        if (pos == kNotFound) break;  // a "mesh" with no "{" after it is no mesh
        ++pos;

        std::int64_t faces = 0;
        const auto firstCorner = static_cast<std::int64_t>(state.corners.size());
        bool fileEnded = false;
        std::string_view token = ReadToken(pos, end, cursor, '{');
        for (;;) {
            if (token.empty()) {
                fileEnded = true;
                break;
            }
            if (token == "}") {
                pos = end;
                break;
            }
            const bool triangle = token == "smooth_triangle";
            // A nested mesh: the search goes on from it (pos).
            if (!triangle && ContainsMesh(token)) break;

            PassEnd passed = PassEnd::Entry;
            if (triangle) {
                // The six vectors: those on this line in the plain form together (their
                // rows appended by the reader), the rest (a vector split over lines, an
                // unusual number) one by one.
                std::uint32_t ids[6];
                int read = quick.ReadTriangle(cursor.line, pos, end, initialise, state, ids);
                if (read < 6) {
                    for (; read < 6; ++read) {
                        const VectorKind kind =
                            read % 2 == 0 ? VectorKind::Vertex : VectorKind::Normal;
                        const bool first = initialise && read < 2;
                        if (quick.Read(cursor.line, pos, end, kind, first, state, ids[read]))
                            continue;
                        if (!ReadVector(cursor, pos, end, kind, first, state, vectorText)) break;
                        ids[read] = state.pool.Intern(vectorText);
                    }
                    if (read >= 2) initialise = false;
                    if (read < 6) {  // the file ended inside the triangle: it is dropped
                        fileEnded = true;
                        break;
                    }
                    const CornerRow rows[3] = {
                        {ids[0], ids[1]}, {ids[2], ids[3]}, {ids[4], ids[5]}};
                    state.corners.append(rows, 3);
                }
                initialise = false;
                ++faces;
                pos = end;
                passed = PassOver(cursor, pos, 1);
            } else if (token.substr(0, 2) == "//") {
                pos = cursor.line.size();
            } else if (token.substr(0, 2) == "/*") {
                pos += 2;
                if (!PassBlockComment(cursor, pos)) passed = PassEnd::File;
            } else {
                passed = PassOver(cursor, pos, 0);
            }
            progress();
            if (passed == PassEnd::File) {
                fileEnded = true;
                break;
            }
            if (passed == PassEnd::Mesh) break;
            token = NextToken(pos, end, cursor);
        }

        const int row = static_cast<int>(state.meshCount);
        state.meshes.push_back(MeshRow{"Mesh" + FormatValue(static_cast<double>(row), "000"), faces,
                                       0, true, firstCorner});
        controls.AddMeshEntry(state.meshes.back().name + " (" + PlainNumber(faces) + " faces)");
        ++state.meshCount;
        state.cornerCount = static_cast<std::int64_t>(state.corners.size());
        MNamItemCheck(state, controls, row, true);
        if (fileEnded) break;
    }

    quick.Settle(state);  // the last triangle's new texts
    const bool failed = stream.Failed();
    const std::string readError = stream.Error();
    stream.Close();
    const auto size = FileSize(state.inFile.path);
    controls.SetInputSummary(InputSummary(state, size.value_or(0)));
    if (state.meshCount > 0) {
        ComputeDerivedValues(state);
        const double v = PreviewViewSize(state);
        controls.SetSurfaceScale(static_cast<float>(-v / 2), static_cast<float>(v / 2),
                                 static_cast<float>(v), static_cast<float>(-v));
    }
    controls.SetProgress(0);
    if (failed) {
        if (error) *error = readError;
        return false;
    }
    return true;
}

}  // namespace polyknit
