#include "convert/convert_meshes.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "convert/mesh2_writer.h"
#include "convert/tail_plan.h"
#include "state/transform.h"
#include "text/format.h"
#include "text/text_file.h"

namespace polyknit {

namespace {

// Shown for a file size that cannot be read, and for a share whose whole is 0 or unknown.
constexpr const char* kUnknownSize = "unknown";
constexpr const char* kNoShare = "(n/a)";

std::string Count(std::int64_t value) { return FormatValue(static_cast<double>(value), "#,0"); }

// The size of the file at `path`, or nothing when it cannot be read: the statistics then show
// it as unknown, whatever the reason.
std::optional<std::int64_t> KnownSize(const std::string& path) {
    std::int64_t bytes = 0;
    if (!FileSize(path, bytes).ok()) return std::nullopt;
    return bytes;
}

// A size in `pattern` ("#,0 bytes" or "#,0 bytes "); an unreadable size keeps the pattern's
// trailing blank so that a share can follow it.
std::string SizeText(const std::optional<std::int64_t>& size, std::string_view pattern) {
    if (size) return FormatValue(static_cast<double>(*size), pattern);
    std::string text = kUnknownSize;
    if (pattern.back() == ' ') text += ' ';
    return text;
}

// part / whole in `pattern` ("(0.0%)" or " (0.0%)"), rounded from the exact ratio, or the
// no-share text in its place when the whole is 0 or unknown.
std::string Share(std::int64_t part, std::int64_t whole, std::string_view pattern) {
    if (whole > 0) return FormatShare(part, whole, pattern);
    std::string text = pattern.front() == ' ' ? " " : "";
    text += kNoShare;
    return text;
}

std::string InputStatistics(const AppState& state, const std::optional<std::int64_t>& inSize,
                            std::int64_t usedMeshes) {
    std::string text = "INPUT FILE\r";
    text += "File name:  ";
    text += state.inFile.Name();
    text += "\rFile size:  ";
    text += SizeText(inSize, "#,0 bytes");
    text += "\r# meshes:   ";
    text += PlainNumber(state.scan.MeshCount());
    text += " (";
    text += PlainNumber(usedMeshes);
    text += " used)\r# faces:    ";
    text += Count(state.scan.CornerCount() / 3);
    text += " (";
    text += Count(state.conversion.usedCorners / 3);
    text += " used)";
    const std::string corners =
        Count(state.scan.CornerCount()) + " (" + Count(state.conversion.usedCorners) + " used)";
    text += "\r# vertices: ";
    text += corners;
    text += "\r# normals:  ";
    text += corners;
    return text;
}

std::string OutputStatistics(const AppState& state, const std::optional<std::int64_t>& inSize,
                             const std::optional<std::int64_t>& outSize) {
    const auto vertices = static_cast<std::int64_t>(state.conversion.vertices.size());
    const auto normals = static_cast<std::int64_t>(state.conversion.normals.size());
    std::string text = "OUTPUT FILE\r";
    text += "File name:  ";
    text += state.outFile.Name();
    text += "\rFile size:  ";
    text += SizeText(outSize, "#,0 bytes ");
    text += outSize ? Share(*outSize, inSize.value_or(0), "(0.0%)") : kNoShare;
    text += "\r# meshes:   1\r# faces:    ";
    text += Count(state.conversion.usedCorners / 3);
    text += "\r# vertices: ";
    text += Count(vertices);
    text += Share(vertices, state.conversion.usedCorners, " (0.0%)");
    text += "\r# normals:  ";
    text += Count(normals);
    text += Share(normals, state.conversion.usedCorners, " (0.0%)");
    return text;
}

// Gives each distinct pool id its index in order of first appearance: `remap` holds the index
// of every id seen so far (kNoId otherwise), `list` the ids in index order. Two corners get
// the same index exactly when they hold the same id, that is the same canonical text.
inline void Index(std::uint32_t id, PodVector<std::uint32_t>& remap,
                  PodVector<std::uint32_t>& list) {
    std::uint32_t& index = remap[id];
    if (index == VectorPool::kNoId) {
        index = static_cast<std::uint32_t>(list.size());
        list.push_back(id);
    }
}

// The texture of a baked mesh: the texture it had before its modifiers, which must move with
// it, now takes them along inside; a texture after them applies where the mesh now is, as
// written. Empty where the mesh's texture row stands (no texture, or one the user gave).
std::string BakedTexture(AppState& state, const MeshRow& mesh) {
    const int own = OwnTextureItem(mesh);
    std::string modifiers;
    std::vector<const BodyItem*> after;
    bool moved = false;
    for (std::size_t i = 0; i < mesh.tail.size(); ++i) {
        const BodyItem& item = mesh.tail[i];
        if (IsModifier(item.kind)) {
            modifiers += " " + item.text;
            moved = true;
        } else if (item.kind == BodyItemKind::Texture && moved) {
            after.push_back(&item);
        }
    }
    const bool ownStands =
        own >= 0 && mesh.textureRow > 0 &&
        mesh.textureRow == FileTextureRow(state, mesh.tail[static_cast<std::size_t>(own)].text);
    if (ownStands && after.empty()) {
        const std::string& text = mesh.tail[static_cast<std::size_t>(own)].text;
        const std::size_t close = text.rfind('}');
        return text.substr(0, close) + modifiers + " " + text.substr(close);
    }
    if (own < 0 && mesh.textureRow == 0 && after.size() == 1) return after.front()->text;
    if (!after.empty()) state.conversion.notes.push_back(TexturesAfterNote(mesh));
    return {};
}

// Bakes the literal modifiers of mesh row `m` into a copy of its corner rows: the vertices
// moved, the normals by the inverse transpose, each as a canonical text in the pool.
void BakeMesh(AppState& state, std::size_t m) {
    const MeshRow& mesh = state.scan.meshes[m];
    Transform transform;
    if (!ModifierTransform(mesh.tail, transform)) return;
    if (std::string texture = BakedTexture(state, mesh); !texture.empty()) {
        state.conversion.bakedTexture[m] = static_cast<int>(state.conversion.bakedTextures.size());
        state.conversion.bakedTextures.push_back(std::move(texture));
    }
    if (!transform.IsConformal() && mesh.faceCount > mesh.flatFaces) {
        state.conversion.notes.push_back(
            "The shading of " + mesh.name +
            " may differ slightly: its scale is not uniform, which smooth normals cannot "
            "take exactly.");
    }
    ConversionResult& out = state.conversion;
    VectorPool& pool = state.scan.pool;
    std::unordered_map<std::uint32_t, std::uint32_t> vertices, normals;
    const auto moved = [&](std::unordered_map<std::uint32_t, std::uint32_t>& known,
                           std::uint32_t id, bool normal) {
        const auto [it, added] = known.try_emplace(id, 0);
        if (added) {
            const Vec3 v = pool.Values(id);
            const Vec3 w = normal ? transform.ApplyToNormal(v) : transform.ApplyToPoint(v);
            it->second = pool.Intern(CanonicalVector(w.x, w.y, w.z));
        }
        return it->second;
    };
    out.bakedFirst[m] = static_cast<std::int64_t>(out.bakedCorners.size());
    const CornerRow* corner = state.scan.corners.data() + mesh.firstCorner;
    for (std::int64_t k = 0; k < 3 * mesh.faceCount; ++k, ++corner) {
        out.bakedCorners.push_back(CornerRow{moved(vertices, corner->vertex, false),
                                             moved(normals, corner->normal, true)});
    }
}

}  // namespace

Status ConvertMeshes(AppState& state, Controls& controls) {
    // Included totals.
    std::int64_t used = 0;
    std::int64_t usedMeshes = 0;
    for (std::int64_t m = 0; m < state.scan.MeshCount(); ++m) {
        const MeshRow& mesh = state.scan.meshes[static_cast<std::size_t>(m)];
        if (!mesh.included) continue;
        used += 3 * mesh.faceCount;
        ++usedMeshes;
    }
    state.conversion.usedCorners = used;

    const std::optional<std::int64_t> inSize = KnownSize(state.inFile.path);
    controls.SetInputSummary(InputStatistics(state, inSize, usedMeshes));

    state.startTime = std::chrono::steady_clock::now();
    controls.SetMessage("Converting to mesh2.");

    // What the object carries after its index blocks; meshes whose modifiers differ are
    // baked into their numbers first, so that the pool holds their texts.
    ConversionResult& conversion = state.conversion;
    const TailPlan plan = PlanTail(state);
    conversion.tail.clear();
    for (const BodyItem* item : plan.common) conversion.tail.push_back(item->text);
    conversion.notes = plan.notes;
    conversion.bakedCorners.release();
    conversion.bakedFirst.assign(state.scan.meshes.size(), -1);
    conversion.bakedTextures.clear();
    conversion.bakedTexture.assign(state.scan.meshes.size(), -1);
    for (const std::size_t m : plan.baked) BakeMesh(state, m);

    // The index: a remap of pool ids per stream, rebuilt from nothing at every conversion.
    const std::size_t poolSize = state.scan.pool.Size();
    for (PodVector<std::uint32_t>* remap :
         {&state.conversion.vertexRemap, &state.conversion.normalRemap}) {
        remap->release();
        remap->reserve(poolSize);
        remap->AdviseLargePages();
        remap->assign(poolSize, VectorPool::kNoId);
    }
    state.conversion.vertices.clear();
    state.conversion.normals.clear();

    const std::int64_t step = used / 100 + 1;
    std::int64_t nextReport = step;
    std::int64_t k = 0;
    for (std::int64_t m = 0; m < state.scan.MeshCount(); ++m) {
        const MeshRow& mesh = state.scan.meshes[static_cast<std::size_t>(m)];
        if (!mesh.included) continue;
        const CornerRow* corner = OutputCorners(state, static_cast<std::size_t>(m));
        const std::int64_t end = k + 3 * mesh.faceCount;
        while (k < end) {
            // Up to the next progress report without a test per corner.
            const std::int64_t stop = std::min(end, nextReport);
            for (; k < stop; ++k, ++corner) {
                Index(corner->vertex, state.conversion.vertexRemap, state.conversion.vertices);
                Index(corner->normal, state.conversion.normalRemap, state.conversion.normals);
            }
            if (k == nextReport) {
                nextReport += step;
                const auto done = static_cast<double>(k);
                const auto total = static_cast<double>(used);
                controls.SetProgress(static_cast<float>(done * 100 / total));
                controls.SetMessage("Converting to mesh2. (" + FormatValue(done / total, "0%") +
                                    ")");
                if (controls.CancelRequested()) {
                    controls.SetProgress(0);
                    return Status::Cancelled();
                }
            }
        }
    }
    if (Status written = WriteMesh2File(state, controls); !written.ok()) {
        controls.SetProgress(0);
        return written;
    }

    const std::optional<std::int64_t> outSize = KnownSize(state.outFile.path);
    controls.SetOutputSummary(OutputStatistics(state, inSize, outSize));

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - state.startTime).count();
    controls.SetProgress(0);
    std::string message =
        state.outFile.Name() + " written. Time to process: " + FormatElapsed(seconds) + ".";
    for (const std::string& note : conversion.notes) message += " " + note;
    controls.SetMessage(message);
    return Status::Success();
}

}  // namespace polyknit
