#include "scan/mesh_scan.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "text/format.h"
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
        cursor.Advance();
        pos = 0;
    }
}

// Reads the smooth triangle whose keyword ends at `end`: its block opens at the first brace
// after the keyword, and its six vectors (vertex, normal, ...) must stand inside that block,
// each up to its ">". Appends its three corner rows and gives Entry, with `pos` just after the
// block's "}", and counts the face in `faces`. Where the block closes first the triangle adds
// no corners and changes no bounds (it is noted in `leftOut`, and reading goes on after that
// "}"); a first brace that is a "}" closes the mesh body (Mesh); File when the file ends
// before the triangle's six vectors (it is dropped) or before its block closes.
PassEnd ReadTriangle(LineCursor& cursor, std::size_t& pos, std::size_t& end, bool& initialise,
                     AppState& state, QuickVectorReader& quick, std::string& vectorText,
                     std::int64_t& faces, LeftOutTriangles& leftOut) {
    const std::int64_t keywordLine = cursor.number;
    BlockWatch watch{0};
    pos = FindInBlock(end, cursor, '{', watch);
    if (pos == kNotFound) {
        if (watch.fileEnded) return PassEnd::File;
        pos = watch.resume;  // no block of its own: the "}" it met closes the body
        return PassEnd::Mesh;
    }
    ++pos;
    end = pos;
    watch.depth = 1;

    // Bounds and pool ids of a triangle that is left out are given back.
    const Vec3 bounds[4] = {state.vertMin, state.vertMax, state.normMin, state.normMax};
    const bool wasInitialising = initialise;
    quick.BeginTriangle();

    // The six vectors: those on this line in the plain form together (their rows appended by
    // the reader), the rest (a vector split over lines, an unusual number) one by one. The
    // quick readers see the line only up to its first brace or comment, so whatever they read
    // stands inside the block.
    std::uint32_t ids[6];
    std::string_view line = cursor.line;
    int read = quick.ReadTriangle(line.substr(0, PlainStretchEnd(line, end)), pos, end,
                                  initialise, state, ids);
    if (read < 6) {
        bool complete = true;
        for (; read < 6; ++read) {
            const VectorKind kind = read % 2 == 0 ? VectorKind::Vertex : VectorKind::Normal;
            const bool first = initialise && read < 2;
            line = cursor.line;
            if (quick.Read(line.substr(0, PlainStretchEnd(line, end)), pos, end, kind, first,
                           state, ids[read]))
                continue;
            if (!ReadVector(cursor, pos, end, kind, first, state, vectorText, watch)) {
                complete = false;
                break;
            }
            ids[read] = state.pool.Intern(vectorText);
        }
        if (!complete) {
            state.vertMin = bounds[0];
            state.vertMax = bounds[1];
            state.normMin = bounds[2];
            state.normMax = bounds[3];
            initialise = wasInitialising;
            quick.ForgetTriangle();
            if (watch.fileEnded) return PassEnd::File;
            if (leftOut.count++ == 0) leftOut.firstLine = keywordLine;
            pos = watch.resume;
            return PassEnd::Entry;
        }
        const CornerRow rows[3] = {{ids[0], ids[1]}, {ids[2], ids[3]}, {ids[4], ids[5]}};
        state.corners.append(rows, 3);
    }
    initialise = false;
    ++faces;
    pos = end;
    return PassOver(cursor, pos, watch.depth);
}

// ReadToken(pos, end, cursor, "{"), quicker where the next token is the keyword of a smooth
// triangle at the start of the next line, as exporters write one per line.
std::string_view NextToken(std::size_t& pos, std::size_t& end, LineCursor& cursor) {
    constexpr std::string_view kKeyword = "smooth_triangle";
    if (pos >= cursor.line.size() && !cursor.stream.AtEndOfStream()) {
        // Nothing is left on this line: ReadToken would go on at the start of the next one.
        cursor.Advance();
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

// `value` where it is finite, else the largest double of its sign.
double Saturated(double value) {
    if (std::isfinite(value)) return value;
    return std::copysign(std::numeric_limits<double>::max(), value);
}

void ComputeDerivedValues(AppState& s) {
    const double dx = s.vertMax.x - s.vertMin.x;
    const double dy = s.vertMax.y - s.vertMin.y;
    const double dz = s.vertMax.z - s.vertMin.z;
    s.viewSize = 1.2 * std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!std::isfinite(s.viewSize)) {
        // Bounds near the largest double: the same diagonal from halved spans, without
        // squares that overflow.
        const double diagonal = std::hypot(s.vertMax.x / 2 - s.vertMin.x / 2,
                                           s.vertMax.y / 2 - s.vertMin.y / 2,
                                           s.vertMax.z / 2 - s.vertMin.z / 2);
        s.viewSize = Saturated(2.4 * diagonal);
    }
    s.vertMinSum = s.vertMin.x + s.vertMin.y + s.vertMin.z;
    s.vertMaxSum = s.vertMax.x + s.vertMax.y + s.vertMax.z;
    s.vertSpan = s.vertMaxSum - s.vertMinSum;
    s.normMinSum = s.normMin.x + s.normMin.y + s.normMin.z;
    s.normMaxSum = s.normMax.x + s.normMax.y + s.normMax.z;
    s.normSpan = s.normMaxSum - s.normMinSum;
    const auto middle = [](double lo, double hi) {
        const double m = (lo + hi) / 2;
        return std::isfinite(m) ? m : lo / 2 + hi / 2;
    };
    s.center = {middle(s.vertMin.x, s.vertMax.x), middle(s.vertMin.y, s.vertMax.y),
                middle(s.vertMin.z, s.vertMax.z)};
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
    state.leftOut = LeftOutTriangles{};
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

    TextReader stream;
    std::string openError;
    if (!stream.Open(state.inFile.path, &openError)) {
        if (error) *error = openError;
        controls.SetProgress(0);
        return false;
    }

    // Progress follows the bytes read: about a hundred steps, one per whole percent, at the
    // scanner's own checkpoints and at every block the reader takes from the file.
    struct Progress {
        const TextReader& stream;
        Controls& controls;
        const std::string& name;
        double size;
        long long shownPercent = 0;
        void Show() {
            const double fraction = static_cast<double>(stream.BytesRead()) / size;
            const long long percent = std::llround(fraction * 100);
            if (percent <= shownPercent) return;
            shownPercent = percent;
            controls.SetProgress(static_cast<float>(fraction * 100));
            controls.SetMessage("Scanning " + name + " for meshes. (" +
                                FormatValue(fraction, "0%") + ")");
        }
    };
    Progress shown{stream, controls, name,
                   static_cast<double>(std::max<std::int64_t>(1, FileSize(state.inFile.path).value_or(1)))};
    stream.SetBlockHook([](void* p) { static_cast<Progress*>(p)->Show(); }, &shown);
    const auto progress = [&] { shown.Show(); };

    LineCursor cursor{stream, stream.ReadLine()};
    bool initialise = true;
    std::size_t pos = 0;
    std::size_t end = 0;
    std::string vectorText;
    QuickVectorReader quick;
    LeftOutTriangles& leftOut = state.leftOut;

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
            const bool comment = token.substr(0, 2) == "//" || token.substr(0, 2) == "/*";
            // A nested mesh: the search goes on from it (pos). A comment that holds the word
            // is still a comment.
            if (!triangle && !comment && ContainsMesh(token)) break;

            PassEnd passed = PassEnd::Entry;
            if (triangle) {
                passed = ReadTriangle(cursor, pos, end, initialise, state, quick, vectorText,
                                      faces, leftOut);
            } else if (comment && token[1] == '/') {
                pos = cursor.line.size();
            } else if (comment) {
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
        state.selCount = state.meshCount;  // every mesh is added checked and included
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
