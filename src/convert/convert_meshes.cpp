#include "convert/convert_meshes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "convert/mesh2_writer.h"
#include "convert/tail_plan.h"
#include "state/thread_count.h"
#include "state/transform.h"
#include "state/worker_threads.h"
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

// The conversion's progress: a report at every `step` corners of the `total` indexed, as
// "Converting to mesh2. (N%)"; false once the user has stopped it at a report.
class IndexProgress {
  public:
    IndexProgress(Controls& controls, std::int64_t total)
        : controls_(controls), total_(total), step_(total / 100 + 1), next_(step_) {}

    // The first `done` corners are indexed: the reports up to there.
    bool ReachedCorner(std::int64_t done) {
        while (next_ <= done) {
            const auto at = static_cast<double>(next_);
            const auto total = static_cast<double>(total_);
            next_ += step_;
            controls_.SetProgress(static_cast<float>(at * 100 / total));
            controls_.SetMessage("Converting to mesh2. (" + FormatValue(at / total, "0%") + ")");
            if (controls_.CancelRequested()) return false;
        }
        return true;
    }
    // The corner count of the next report.
    std::int64_t NextReport() const { return next_; }

  private:
    Controls& controls_;
    std::int64_t total_;
    std::int64_t step_;
    std::int64_t next_;
};

// Index (above) for every output corner, one corner after another.
bool IndexInOrder(AppState& state, const std::vector<OutputRun>& runs, IndexProgress& progress) {
    ConversionResult& out = state.conversion;
    std::int64_t k = 0;
    for (const OutputRun& run : runs) {
        const CornerRow* corner = run.corners;
        const std::int64_t end = k + 3 * run.faces;
        while (k < end) {
            // Up to the next progress report without a test per corner.
            const std::int64_t stop = std::min(end, progress.NextReport());
            for (; k < stop; ++k, ++corner) {
                Index(corner->vertex, out.vertexRemap, out.vertices);
                Index(corner->normal, out.normalRemap, out.normals);
            }
            if (!progress.ReachedCorner(k)) return false;
        }
    }
    return true;
}

// The same index made on `threads` threads, in passes over pieces of the corners: each id's
// first corner (the least corner index that holds it, kept in the remap for now); the firsts
// counted per piece; the lists written, each piece's firsts at the place the counts before it
// give, in corner order; the remap of every listed id set to its place.
bool IndexOnThreads(AppState& state, const std::vector<OutputRun>& runs, std::int64_t used,
                    int threads, IndexProgress& progress) {
    ConversionResult& out = state.conversion;
    constexpr std::int64_t kPiece = 1 << 16;
    const auto pieces = static_cast<std::size_t>((used + kPiece - 1) / kPiece);
    // Calls visit(k, row) for the corners of piece p, in order.
    const auto forPiece = [&](std::size_t p, const auto& visit) {
        const std::int64_t from = static_cast<std::int64_t>(p) * kPiece;
        const std::int64_t to = std::min(used, from + kPiece);
        auto run = std::upper_bound(
            runs.begin(), runs.end(), from,
            [](std::int64_t k, const OutputRun& r) { return k < 3 * r.firstFace; });
        --run;
        for (std::int64_t k = from; k < to; ++run) {
            const std::int64_t begin = 3 * run->firstFace;
            const std::int64_t end = std::min(to, begin + 3 * run->faces);
            const CornerRow* row = run->corners + (k - begin);
            for (; k < end; ++k, ++row) visit(static_cast<std::uint32_t>(k), *row);
        }
    };
    // One pass: every piece on some thread; the calling thread reports the corners done, a
    // pass standing for a third of the conversion.
    std::atomic<bool> stopped{false};
    int pass = 0;
    const auto runPass = [&](const auto& work) {
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> finished{0};
        RunOnThreads(threads, [&](int t) {
            for (std::size_t p;
                 !stopped.load(std::memory_order_relaxed) && (p = next.fetch_add(1)) < pieces;) {
                work(p);
                const std::size_t done = finished.fetch_add(1) + 1;
                if (t != 0) continue;
                const std::int64_t corners =
                    std::min(used, static_cast<std::int64_t>(done) * kPiece);
                if (!progress.ReachedCorner((pass * used + corners) / 3))
                    stopped.store(true, std::memory_order_relaxed);
            }
        });
        ++pass;
        return !stopped.load(std::memory_order_relaxed);
    };
    const auto lower = [](std::uint32_t& first, std::uint32_t k) {
        std::atomic_ref<std::uint32_t> at(first);
        std::uint32_t now = at.load(std::memory_order_relaxed);
        while (k < now && !at.compare_exchange_weak(now, k, std::memory_order_relaxed)) {
        }
    };
    std::uint32_t* const vertexFirst = out.vertexRemap.data();
    std::uint32_t* const normalFirst = out.normalRemap.data();
    if (!runPass([&](std::size_t p) {
            forPiece(p, [&](std::uint32_t k, const CornerRow& row) {
                lower(vertexFirst[row.vertex], k);
                lower(normalFirst[row.normal], k);
            });
        }))
        return false;
    std::vector<std::int64_t> vertexAt(pieces + 1, 0), normalAt(pieces + 1, 0);
    if (!runPass([&](std::size_t p) {
            std::int64_t v = 0, n = 0;
            forPiece(p, [&](std::uint32_t k, const CornerRow& row) {
                v += vertexFirst[row.vertex] == k;
                n += normalFirst[row.normal] == k;
            });
            vertexAt[p + 1] = v;
            normalAt[p + 1] = n;
        }))
        return false;
    for (std::size_t p = 0; p < pieces; ++p) {
        vertexAt[p + 1] += vertexAt[p];
        normalAt[p + 1] += normalAt[p];
    }
    out.vertices.resize_for_overwrite(static_cast<std::size_t>(vertexAt[pieces]));
    out.normals.resize_for_overwrite(static_cast<std::size_t>(normalAt[pieces]));
    if (!runPass([&](std::size_t p) {
            std::uint32_t* v = out.vertices.data() + vertexAt[p];
            std::uint32_t* n = out.normals.data() + normalAt[p];
            forPiece(p, [&](std::uint32_t k, const CornerRow& row) {
                if (vertexFirst[row.vertex] == k) *v++ = row.vertex;
                if (normalFirst[row.normal] == k) *n++ = row.normal;
            });
        }))
        return false;
    const auto shares = static_cast<std::size_t>(threads);
    RunOnThreads(threads, [&](int t) {
        const auto share = static_cast<std::size_t>(t);
        for (const auto* list : {&out.vertices, &out.normals}) {
            std::uint32_t* const remap = list == &out.vertices ? vertexFirst : normalFirst;
            const std::size_t size = list->size();
            const std::size_t from = size * share / shares;
            const std::size_t to = size * (share + 1) / shares;
            for (std::size_t r = from; r < to; ++r)
                remap[(*list)[r]] = static_cast<std::uint32_t>(r);
        }
    });
    return progress.ReachedCorner(used);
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

    // Several threads for a conversion of some size: corner indices fit the remaps' 32 bits.
    constexpr std::int64_t kParallel = 1 << 18;
    const int threads = ThreadsToUse(state.scanThreads);
    IndexProgress progress(controls, used);
    const bool parallel =
        threads > 1 && used >= kParallel && used < std::int64_t{VectorPool::kNoId};
    bool indexed = false;
    {
        // Gone before the write, which makes its own (a run per mesh: many for small meshes).
        const std::vector<OutputRun> runs = OutputRuns(state);
        indexed = parallel ? IndexOnThreads(state, runs, used, threads, progress)
                           : IndexInOrder(state, runs, progress);
    }
    if (!indexed) {
        controls.SetProgress(0);
        return Status::Cancelled();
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
