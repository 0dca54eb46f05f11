#include "scan/mesh_scan.h"

#include <algorithm>
#include <cmath>

#include "scan/quick_vector.h"
#include "scan/readers.h"
#include "text/format.h"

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
                     ScanResult& scan, QuickVectorReader& quick, std::string& vectorText,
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
    const Bounds vertexBounds = scan.vertices;
    const Bounds normalBounds = scan.normals;
    const bool wasInitialising = initialise;
    quick.BeginTriangle();

    // The six vectors: those on this line in the plain form together (their rows appended by
    // the reader), the rest (a vector split over lines, an unusual number) one by one. The
    // quick readers see the line only up to its first brace or comment, so whatever they read
    // stands inside the block.
    std::uint32_t ids[6];
    std::string_view line = cursor.line;
    int read = quick.ReadTriangle(line.substr(0, PlainStretchEnd(line, end)), pos, end, initialise,
                                  scan, ids);
    if (read < 6) {
        bool complete = true;
        for (; read < 6; ++read) {
            const VectorKind kind = read % 2 == 0 ? VectorKind::Vertex : VectorKind::Normal;
            const bool first = initialise && read < 2;
            line = cursor.line;
            if (quick.Read(line.substr(0, PlainStretchEnd(line, end)), pos, end, kind, first, scan,
                           ids[read]))
                continue;
            if (!ReadVector(cursor, pos, end, kind, first, scan, vectorText, watch)) {
                complete = false;
                break;
            }
            ids[read] = scan.pool.Intern(vectorText);
        }
        if (!complete) {
            scan.vertices = vertexBounds;
            scan.normals = normalBounds;
            initialise = wasInitialising;
            quick.ForgetTriangle();
            if (watch.fileEnded) return PassEnd::File;
            if (leftOut.count++ == 0) leftOut.firstLine = keywordLine;
            pos = watch.resume;
            return PassEnd::Entry;
        }
        const CornerRow rows[3] = {{ids[0], ids[1]}, {ids[2], ids[3]}, {ids[4], ids[5]}};
        scan.corners.append(rows, 3);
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

}  // namespace

std::string InputSummary(const ScanResult& scan, const std::string& fileName,
                         std::int64_t fileSize) {
    const double corners = static_cast<double>(scan.CornerCount());
    // The flat faces among the faces, where there are any (only the whole reading keeps them).
    std::int64_t flat = 0;
    for (const MeshRow& mesh : scan.meshes) flat += mesh.flatFaces;
    const std::string flatNote =
        flat > 0 ? " (" + FormatValue(static_cast<double>(flat), "#,0") + " flat)" : "";
    return "INPUT FILE\r"
           "File name:  " +
           fileName +
           "\r"
           "File size:  " +
           FormatValue(static_cast<double>(fileSize), "#,0 bytes") +
           "\r"
           "# meshes:   " +
           PlainNumber(scan.MeshCount()) +
           "\r"
           "# faces:    " +
           FormatValue(corners / 3, "#,0") + flatNote +
           "\r"
           "# vertices: " +
           FormatValue(corners, "#,0") +
           "\r"
           "# normals:  " +
           FormatValue(corners, "#,0");
}

namespace {

// Scans the open `stream` of `size` bytes, named `name` in the progress messages, into the
// emptied `scan`; closes the stream. Fails with the reason a read failed.
Status ScanStream(TextReader& stream, const std::string& name, std::int64_t size, ScanResult& scan,
                  Controls& controls) {
    // Progress follows the bytes read: about a hundred steps, one per whole percent, at the
    // scanner's own checkpoints and at every block the reader takes from the file.
    struct Progress {
        TextReader& stream;
        Controls& controls;
        const std::string& name;
        double size;
        long long shownPercent = 0;
        bool cancelled = false;
        // Asked at every block and every whole percent: a stop is seen within a block.
        void CheckCancel() {
            if (cancelled || !controls.CancelRequested()) return;
            cancelled = true;
            stream.Stop();
        }
        void Show() {
            const double fraction = static_cast<double>(stream.BytesRead()) / size;
            const long long percent = std::llround(fraction * 100);
            if (percent <= shownPercent) return;
            shownPercent = percent;
            controls.SetProgress(static_cast<float>(fraction * 100));
            controls.SetMessage("Scanning " + name + " for meshes. (" +
                                FormatValue(fraction, "0%") + ")");
            CheckCancel();
        }
    };
    Progress shown{stream, controls, name, static_cast<double>(std::max<std::int64_t>(1, size))};
    stream.SetBlockHook(
        [](void* p) {
            static_cast<Progress*>(p)->Show();
            static_cast<Progress*>(p)->CheckCancel();
        },
        &shown);
    const auto progress = [&] { shown.Show(); };

    LineCursor cursor{stream, stream.ReadLine()};
    bool initialise = true;
    std::size_t pos = 0;
    std::size_t end = 0;
    std::string vectorText;
    QuickVectorReader quick;
    LeftOutTriangles& leftOut = scan.leftOut;

    for (;;) {
        pos = FindInStream(pos, cursor, "mesh");
        progress();
        if (pos == kNotFound) break;
        pos = FindInStream(pos, cursor, "{");
        if (pos == kNotFound) break;  // a "mesh" with no "{" after it is no mesh
        ++pos;

        std::int64_t faces = 0;
        const auto firstCorner = static_cast<std::int64_t>(scan.corners.size());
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
                passed = ReadTriangle(cursor, pos, end, initialise, scan, quick, vectorText, faces,
                                      leftOut);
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

        const auto row = static_cast<double>(scan.MeshCount());
        scan.meshes.push_back(
            MeshRow{"Mesh" + FormatValue(row, "000"), faces, 0, true, firstCorner});
        if (fileEnded) break;
    }

    quick.Settle(scan);  // the last triangle's new texts
    Status read = stream.ReadStatus();
    stream.Close();
    controls.SetProgress(0);
    if (shown.cancelled) {
        ClearScan(scan);
        return Status::Cancelled();
    }
    if (!scan.meshes.empty()) DeriveViewValues(scan);
    return read;
}

}  // namespace

Status ScanMeshes(const std::string& path, ScanResult& scan, Controls& controls) {
    ClearScan(scan);
    TextReader stream;
    Status opened = stream.Open(path);
    if (!opened.ok()) {
        controls.SetProgress(0);
        return opened;
    }
    std::int64_t size = 1;  // a size that cannot be read counts as 1 byte
    (void)FileSize(path, size);
    return ScanStream(stream, FileName(path), size, scan, controls);
}

void ScanMeshesInText(std::string_view text, const std::string& name, ScanResult& scan,
                      Controls& controls) {
    ClearScan(scan);
    TextReader stream;
    stream.OpenText(text);
    (void)ScanStream(stream, name, static_cast<std::int64_t>(text.size()), scan, controls);
}

}  // namespace polyknit
