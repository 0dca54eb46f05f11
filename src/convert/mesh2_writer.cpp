#include "convert/mesh2_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string_view>

#include "convert/scene_parts.h"
#include "text/format.h"
#include "text/text_file.h"

namespace polyknit {

namespace {

std::string TodayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return FormatDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Appends the plain decimal digits of `value` at `out` and gives the end.
inline char* PutNumber(char* out, std::int64_t value) {
    return std::to_chars(out, out + 24, value).ptr;
}

// Writes "    COUNT," — the count line that opens every block.
void WriteCountLine(TextWriter& writer, std::int64_t count) {
    char line[40] = "    ";
    char* end = PutNumber(line + 4, count);
    *end++ = ',';
    writer.WriteLine({line, static_cast<std::size_t>(end - line)});
}

// The progress of the file: about 100 reports over all vector, texture and face lines.
class WriteProgress {
  public:
    WriteProgress(Controls& controls, const std::string& name, std::int64_t total)
        : controls_(controls), name_(name), total_(total), step_(total / 100 + 1), next_(step_) {}

    // One item done; taken before the item's line is written.
    void Step() {
        if (++count_ != next_) return;
        next_ += step_;
        const auto done = static_cast<double>(count_);
        const auto total = static_cast<double>(total_);
        controls_.SetMessage("Writing file " + name_ + ". (" + FormatValue(done / total, "0%") +
                             ")");
        controls_.SetProgress(static_cast<float>(done * 100 / total));
    }

  private:
    Controls& controls_;
    const std::string& name_;
    std::int64_t total_;
    std::int64_t step_;
    std::int64_t next_;
    std::int64_t count_ = 0;
};

void WriteVectorBlock(TextWriter& writer, WriteProgress& progress, const VectorPool& pool,
                      const PodVector<std::uint32_t>& list, std::string_view opening) {
    writer.WriteLine(opening);
    WriteCountLine(writer, static_cast<std::int64_t>(list.size()));
    const std::size_t last = list.size() - 1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        progress.Step();
        // "    " + text + "," + CR LF, formed in the writer's buffer.
        char* o = writer.Claim(VectorPool::kMaxText + 16);
        std::memcpy(o, "    ", 4);
        o = pool.WriteText(list[i], o + 4);
        if (i != last) *o++ = ',';
        o[0] = '\r';
        o[1] = '\n';
        writer.Written(o + 2);
    }
    writer.WriteLine("  }");
}

// The four digits of every number below 10000 ("0000" to "9999"), and room to read past the
// last.
struct FourDigits {
    char digits[4 * 10000 + 4];
};

constexpr FourDigits MakeFourDigits() {
    FourDigits table{};
    for (int v = 0; v < 10000; ++v) {
        table.digits[4 * v] = static_cast<char>('0' + v / 1000);
        table.digits[4 * v + 1] = static_cast<char>('0' + v / 100 % 10);
        table.digits[4 * v + 2] = static_cast<char>('0' + v / 10 % 10);
        table.digits[4 * v + 3] = static_cast<char>('0' + v % 10);
    }
    return table;
}

constexpr FourDigits kFourDigits = MakeFourDigits();

constexpr unsigned DigitsBelow10000(std::uint32_t v) {
    return v >= 1000 ? 4 : v >= 100 ? 3 : v >= 10 ? 2 : 1;
}

// The count of digits of an index.
inline unsigned IndexDigits(std::uint32_t v) {
    if (v < 10000) return DigitsBelow10000(v);
    if (v < 100000000) return 4 + DigitsBelow10000(v / 10000);
    return DigitCount(v);
}

// Writes the `length` digits of an index at `o`; four characters go down at a time, so up to
// three past them are overwritten (the line's buffer has room).
inline void PutIndex(char* o, std::uint32_t v, unsigned length) {
    if (length <= 4) {
        std::memcpy(o, kFourDigits.digits + 4 * v + 4 - length, 4);
    } else if (length <= 8) {
        const std::uint32_t high = v / 10000;
        std::memcpy(o, kFourDigits.digits + 4 * high + 8 - length, 4);
        std::memcpy(o + length - 4, kFourDigits.digits + 4 * (v % 10000), 4);
    } else {
        PutDigitsBefore(o + length, v);
    }
}

// Writes "<a, b, c>" at `o` and gives the end. The lengths come first, so that the three
// numbers are written side by side.
inline char* PutTriple(char* o, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const unsigned la = IndexDigits(a), lb = IndexDigits(b), lc = IndexDigits(c);
    char* const bAt = o + 1 + la + 2;
    char* const cAt = bAt + lb + 2;
    o[0] = '<';
    PutIndex(o + 1, a, la);
    bAt[-2] = ',';
    bAt[-1] = ' ';
    PutIndex(bAt, b, lb);
    cAt[-2] = ',';
    cAt[-1] = ' ';
    PutIndex(cAt, c, lc);
    cAt[lc] = '>';
    return cAt + lc + 1;
}

// The texture row `row` of the table, or nullptr when it is 0 or not in the table.
const TextureRow* UsedTexture(const AppState& state, int row, int lastRow) {
    if (row <= 0 || row > lastRow) return nullptr;
    const TextureRow& texture = state.textures[static_cast<std::size_t>(row)];
    return texture.listPosition > 0 ? &texture : nullptr;
}

// Calls `face(corners, textureRow)` for every face of the included meshes, in table order:
// `corners` points at its three corner rows, `textureRow` is its mesh's texture row.
template <class Face>
void ForEachOutputFace(const AppState& state, Face&& face) {
    for (std::int64_t m = 0; m < state.scan.MeshCount(); ++m) {
        const MeshRow& mesh = state.scan.meshes[static_cast<std::size_t>(m)];
        if (!mesh.included) continue;
        const CornerRow* c = state.scan.corners.data() + mesh.firstCorner;
        for (std::int64_t i = 0; i < mesh.faceCount; ++i, c += 3) face(c, mesh.textureRow);
    }
}

}  // namespace

Status WriteMesh2File(AppState& state, Controls& controls) {
    TextWriter writer;
    if (Status opened = writer.Open(state.outFile.path); !opened.ok()) return opened;
    const std::string name = state.outFile.Name();
    controls.SetMessage("Writing file " + name + ".");

    // The rows that can be read: textureTop, within the table.
    const int lastRow =
        state.textures.empty()
            ? 0
            : std::min<int>(state.LastTextureRow(), static_cast<int>(state.textures.size()) - 1);

    // Number the used textures in table order.
    int usedTextures = 0;
    for (int t = 1; t <= lastRow; ++t) {
        TextureRow& texture = state.textures[static_cast<std::size_t>(t)];
        texture.listPosition = texture.useCount > 0 ? ++usedTextures : 0;
    }

    const std::int64_t faces = state.conversion.usedCorners / 3;
    const std::int64_t total = static_cast<std::int64_t>(state.conversion.vertices.size()) +
                               static_cast<std::int64_t>(state.conversion.normals.size()) + 2 * faces +
                               lastRow;
    WriteProgress progress(controls, name, total);

    writer.Write("// File: ");
    writer.WriteLine(name);
    writer.Write("// Date: ");
    writer.WriteLine(TodayText());
    writer.WriteLine("// Desc: POV-Ray mesh2 object converted from mesh format");
    writer.Write("// Processed by: polyknit version 1.2 (beta) by ");
    writer.Write(kAuthorName);
    writer.Write(" (");
    writer.Write(kAuthorContact);
    writer.WriteLine(")");
    writer.WriteBlankLines();

    if (state.output.withScene) WriteSceneParts(state, writer, lastRow);

    writer.Write("#declare ");
    writer.Write(state.output.objectName);
    writer.WriteLine("=");
    writer.WriteLine("mesh2{");

    WriteVectorBlock(writer, progress, state.scan.pool, state.conversion.vertices, "  vertex_vectors{");
    WriteVectorBlock(writer, progress, state.scan.pool, state.conversion.normals, "  normal_vectors{");

    if (lastRow > 0) {
        writer.WriteLine("  texture_list{");
        WriteCountLine(writer, usedTextures);
        for (int t = 1; t <= lastRow; ++t) {
            progress.Step();
            const TextureRow& texture = state.textures[static_cast<std::size_t>(t)];
            if (texture.listPosition == 0) continue;
            writer.Write("    texture{");
            writer.Write(texture.name);
            writer.Write(texture.listPosition == usedTextures ? std::string_view("}\r\n")
                                                              : std::string_view("},\r\n"));
        }
        writer.WriteLine("  }");
    }

    // Face lines: "    <a, b, c>" with ", POSITION" for a textured face; "," on all but the last.
    // The output faces are the faces of the included meshes in table order, their corners
    // mapped through the conversion's remaps as they are written.
    writer.WriteLine("  face_indices{");
    WriteCountLine(writer, faces);
    std::int64_t f = 0;
    ForEachOutputFace(state, [&](const CornerRow* c, int textureRow) {
        progress.Step();
        char* o = writer.Claim(128);
        std::memcpy(o, "    ", 4);
        o = PutTriple(o + 4, state.conversion.vertexRemap[c[0].vertex], state.conversion.vertexRemap[c[1].vertex],
                      state.conversion.vertexRemap[c[2].vertex]);
        if (const TextureRow* texture = UsedTexture(state, textureRow, lastRow)) {
            o[0] = ',';
            o[1] = ' ';
            o = PutDigits(o + 2, static_cast<std::uint64_t>(texture->listPosition - 1));
        }
        if (++f < faces) *o++ = ',';
        o[0] = '\r';
        o[1] = '\n';
        writer.Written(o + 2);
    });
    writer.WriteLine("  }");

    writer.WriteLine("  normal_indices{");
    WriteCountLine(writer, faces);
    f = 0;
    ForEachOutputFace(state, [&](const CornerRow* c, int) {
        progress.Step();
        char* o = writer.Claim(128);
        std::memcpy(o, "    ", 4);
        o = PutTriple(o + 4, state.conversion.normalRemap[c[0].normal], state.conversion.normalRemap[c[1].normal],
                      state.conversion.normalRemap[c[2].normal]);
        if (++f < faces) *o++ = ',';
        o[0] = '\r';
        o[1] = '\n';
        writer.Written(o + 2);
    });
    writer.WriteLine("  }");

    writer.WriteLine("}");
    writer.WriteBlankLines();
    if (state.output.withScene) {
        writer.Write("object{");
        writer.Write(state.output.objectName);
        writer.WriteLine("}");
    }
    return writer.Commit();
}

}  // namespace polyknit
