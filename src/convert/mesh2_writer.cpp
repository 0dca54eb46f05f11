#include "convert/mesh2_writer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "convert/scene_parts.h"
#include "state/thread_count.h"
#include "state/worker_threads.h"
#include "text/format.h"
#include "text/number_codec.h"
#include "text/text_file.h"

namespace polyknit {

namespace {

std::string TodayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return FormatDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Writes "    COUNT," — the count line that opens every block.
void WriteCountLine(TextWriter& writer, std::int64_t count) {
    char line[40] = "    ";
    char* end = PutInteger(line + 4, count);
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
        Report();
    }
    // `items` done at once (lines formatted by other threads): one report at most.
    void Steps(std::int64_t items) {
        count_ += items;
        if (count_ < next_) return;
        while (next_ <= count_) next_ += step_;
        Report();
    }
    // The user stopped the writing at a report: the lines left are passed over and the
    // temporary file is removed.
    bool Stopped() const { return stopped_; }

  private:
    void Report() {
        const auto done = static_cast<double>(count_);
        const auto total = static_cast<double>(total_);
        controls_.SetMessage("Writing file " + name_ + ". (" + FormatValue(done / total, "0%") +
                             ")");
        controls_.SetProgress(static_cast<float>(done * 100 / total));
        if (controls_.CancelRequested()) stopped_ = true;
    }

    Controls& controls_;
    const std::string& name_;
    std::int64_t total_;
    std::int64_t step_;
    std::int64_t next_;
    std::int64_t count_ = 0;
    bool stopped_ = false;
};

// Writes the lines 0 .. count-1 of a block in order: line(i, out) forms line i at `out` (room
// for `room` characters) and gives its end. With more than one thread the lines are formed in
// batches by a pool of threads, each batch in a buffer of its own, and the calling thread
// writes the batches in order as they are ready (and alone reports the progress); a few
// batches at most wait to be written. The buffers go back to be formed into again, for every
// block the writer writes, so that the memory they take stays that of the batches in flight.
class LineWriter {
  public:
    LineWriter(TextWriter& writer, WriteProgress& progress, int threads)
        : writer_(writer), progress_(progress), threads_(std::max(1, threads)) {}

    template <class Line>
    void Write(std::int64_t count, std::size_t room, const Line& line) {
        constexpr std::int64_t kBatch = 16384;  // lines
        if (threads_ == 1 || count < 2 * kBatch) {
            for (std::int64_t i = 0; i < count && !progress_.Stopped(); ++i) {
                progress_.Step();
                writer_.Written(line(i, writer_.Claim(room)));
            }
            return;
        }
        const std::int64_t batches = (count + kBatch - 1) / kBatch;
        const auto window = static_cast<std::int64_t>(2 * threads_ + 2);
        const std::size_t bytes = static_cast<std::size_t>(kBatch) * room;
        if (bytes > bufferBytes_) {
            spare_.clear();  // too small for these lines
            bufferBytes_ = bytes;
        }
        struct Batch {
            std::unique_ptr<char[]> text;
            std::size_t size = 0;
            bool ready = false;
        };
        std::vector<Batch> done(static_cast<std::size_t>(batches));
        std::mutex mutex;
        std::condition_variable changed;
        std::int64_t next = 0;     // the next batch to form
        std::int64_t written = 0;  // batches written
        bool stop = false;
        // Forms batch b, the lock held on entry and on return.
        const auto form = [&](std::int64_t b, std::unique_lock<std::mutex>& lock) {
            std::unique_ptr<char[]> text;
            if (!spare_.empty()) {
                text = std::move(spare_.back());
                spare_.pop_back();
            }
            lock.unlock();
            // Not cleared: only the part the lines take is ever touched.
            if (!text) text.reset(new char[bufferBytes_]);
            const std::int64_t first = b * kBatch;
            const std::int64_t last = std::min(count, first + kBatch);
            char* o = text.get();
            for (std::int64_t i = first; i < last; ++i) o = line(i, o);
            Batch& batch = done[static_cast<std::size_t>(b)];
            batch.size = static_cast<std::size_t>(o - text.get());
            batch.text = std::move(text);
            lock.lock();
            batch.ready = true;
            changed.notify_all();
        };
        const auto work = [&] {
            std::unique_lock<std::mutex> lock(mutex);
            for (;;) {
                changed.wait(lock,
                             [&] { return stop || next >= batches || next < written + window; });
                if (stop || next >= batches) return;
                form(next++, lock);
            }
        };
        ThreadGroup pool;
        try {
            for (int t = 1; t < threads_; ++t) pool.Start(work);
        } catch (const std::system_error&) {
            // Fewer threads form the batches; this one lends a hand with the rest.
        }
        for (std::int64_t b = 0; b < batches && !progress_.Stopped(); ++b) {
            Batch& batch = done[static_cast<std::size_t>(b)];
            {
                std::unique_lock<std::mutex> lock(mutex);
                while (!batch.ready) {
                    if (next < batches && next < written + window) {
                        form(next++, lock);  // lend a hand with the next batch rather than wait
                        continue;
                    }
                    changed.wait(lock);
                }
            }
            writer_.Write({batch.text.get(), batch.size});
            progress_.Steps(std::min(kBatch, count - b * kBatch));
            {
                const std::lock_guard<std::mutex> lock(mutex);
                spare_.push_back(std::move(batch.text));
                written = b + 1;
            }
            changed.notify_all();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        changed.notify_all();
        pool.Wait();
        // Batches formed but not written (the user stopped the writing) keep their buffers
        // until `done` goes.
    }

  private:
    TextWriter& writer_;
    WriteProgress& progress_;
    int threads_;
    std::vector<std::unique_ptr<char[]>> spare_;  // buffers of bufferBytes_ formed into before
    std::size_t bufferBytes_ = 0;
};

void WriteVectorBlock(TextWriter& writer, LineWriter& lines, const VectorPool& pool,
                      const PodVector<std::uint32_t>& list, std::string_view opening) {
    writer.WriteLine(opening);
    WriteCountLine(writer, static_cast<std::int64_t>(list.size()));
    const std::size_t last = list.size() - 1;
    // "    " + text + "," + CR LF.
    lines.Write(static_cast<std::int64_t>(list.size()), VectorPool::kMaxText + 16,
                [&](std::int64_t index, char* o) {
                    const auto i = static_cast<std::size_t>(index);
                    std::memcpy(o, "    ", 4);
                    o = pool.WriteText(list[i], o + 4);
                    if (i != last) *o++ = ',';
                    o[0] = '\r';
                    o[1] = '\n';
                    return o + 2;
                });
    writer.WriteLine("  }");
}

// Writes "<a, b, c>" at `o` and gives the end. The lengths come first, so that the three
// numbers are written side by side; PutDigits32 overwrites up to three characters past each
// index, which the next characters and the line's buffer cover.
inline char* PutTriple(char* o, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const unsigned la = DigitCount32(a), lb = DigitCount32(b), lc = DigitCount32(c);
    char* const bAt = o + 1 + la + 2;
    char* const cAt = bAt + lb + 2;
    o[0] = '<';
    PutDigits32(o + 1, a, la);
    bAt[-2] = ',';
    bAt[-1] = ' ';
    PutDigits32(bAt, b, lb);
    cAt[-2] = ',';
    cAt[-1] = ' ';
    PutDigits32(cAt, c, lc);
    cAt[lc] = '>';
    return cAt + lc + 1;
}

// The texture row `row` of the table, or nullptr when it is 0 or not in the table.
const TextureRow* UsedTexture(const AppState& state, int row, int lastRow) {
    if (row <= 0 || row > lastRow) return nullptr;
    const TextureRow& texture = state.textures[static_cast<std::size_t>(row)];
    return texture.listPosition > 0 ? &texture : nullptr;
}

// Calls `face(first)` for every output face, in order: `first` is the row of its first
// corner in the scan's corner table.
template <class Face>
void ForEachOutputFace(const std::vector<OutputRun>& runs, Face&& face) {
    for (const OutputRun& run : runs)
        for (std::int64_t i = 0; i < run.faces; ++i) face(run.firstCorner + 3 * i);
}

// The output faces by their index, in the runs of the included meshes.
class OutputFaces {
  public:
    explicit OutputFaces(const std::vector<OutputRun>& runs) : runs_(runs) {}

    // Face `f`: its three output corner rows, its mesh's row and the row of its first corner
    // in the scan's corner table. The faces are asked for in order within a batch, so the run
    // after the one found last, and that one, are tried first.
    void Find(std::int64_t f, const CornerRow*& corners, std::size_t& mesh, std::int64_t& first,
              std::size_t& hint) const {
        const auto within = [&](std::size_t run) {
            return run < runs_.size() && f >= runs_[run].firstFace &&
                   (run + 1 == runs_.size() || f < runs_[run + 1].firstFace);
        };
        if (within(hint + 1)) {
            ++hint;  // the next run: where a mesh of few faces ends
        } else if (!within(hint)) {
            const auto after = std::upper_bound(
                runs_.begin(), runs_.end(), f,
                [](std::int64_t face, const OutputRun& run) { return face < run.firstFace; });
            hint = static_cast<std::size_t>(after - runs_.begin()) - 1;
        }
        const OutputRun& run = runs_[hint];
        const std::int64_t k = f - run.firstFace;
        corners = run.corners + 3 * k;
        mesh = run.mesh;
        first = run.firstCorner + 3 * k;
    }

  private:
    const std::vector<OutputRun>& runs_;
};

// The texture rows of the triangles' own textures: for each of scan.textureNames, the row of
// that name.
std::vector<int> TriangleTextureRows(const AppState& state) {
    std::vector<int> rows;
    for (const std::string& name : state.scan.textureNames)
        rows.push_back(FileTextureRow(state, name));
    return rows;
}

// The uv of the included faces: the distinct texts in order of first appearance and per
// scan uv index its output index; a corner without uv takes "<0.0, 0.0>", as POV-Ray gives it.
struct UvIndex {
    std::vector<std::string> texts;
    std::vector<std::uint32_t> remap;        // scan uv index -> output index; kNoId: not written
    std::uint32_t none = VectorPool::kNoId;  // the output index of a corner without uv
};

UvIndex IndexUvs(const AppState& state, const std::vector<OutputRun>& runs) {
    UvIndex index;
    const ScanResult& scan = state.scan;
    if (scan.cornerUvs.empty()) return index;
    index.remap.assign(scan.uvTexts.size(), VectorPool::kNoId);
    // A corner without uv shares the entry of a uv <0, 0> where the file has one (the scan's
    // texts are distinct, so no other text can meet another).
    const std::string kZero = "<0.0, 0.0>";
    std::int32_t zero = -1;
    for (std::size_t i = 0; i < scan.uvTexts.size() && zero < 0; ++i)
        if (scan.uvTexts[i] == kZero) zero = static_cast<std::int32_t>(i);
    bool any = false;
    ForEachOutputFace(runs, [&](std::int64_t first) {
        for (std::int64_t k = first; k < first + 3; ++k) {
            const std::int32_t given = scan.cornerUvs[static_cast<std::size_t>(k)];
            if (given >= 0) any = true;
            const std::int32_t uv = given >= 0 ? given : zero;
            std::uint32_t& out = uv >= 0 ? index.remap[static_cast<std::size_t>(uv)] : index.none;
            if (out != VectorPool::kNoId) continue;
            out = static_cast<std::uint32_t>(index.texts.size());
            index.texts.push_back(uv >= 0 ? scan.uvTexts[static_cast<std::size_t>(uv)] : kZero);
        }
    });
    if (zero >= 0) index.none = index.remap[static_cast<std::size_t>(zero)];
    if (!any) index.texts.clear();
    return index;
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
                               static_cast<std::int64_t>(state.conversion.normals.size()) +
                               2 * faces + lastRow;
    WriteProgress progress(controls, name, total);
    LineWriter lines(writer, progress, ThreadsToUse(state.scanThreads));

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

    WriteVectorBlock(writer, lines, state.scan.pool, state.conversion.vertices,
                     "  vertex_vectors{");
    if (!progress.Stopped())
        WriteVectorBlock(writer, lines, state.scan.pool, state.conversion.normals,
                         "  normal_vectors{");

    const std::vector<OutputRun> runs = OutputRuns(state);
    const UvIndex uvs = IndexUvs(state, runs);
    if (!uvs.texts.empty()) {
        writer.WriteLine("  uv_vectors{");
        WriteCountLine(writer, static_cast<std::int64_t>(uvs.texts.size()));
        for (std::size_t i = 0; i < uvs.texts.size(); ++i) {
            writer.Write("    ");
            writer.Write(uvs.texts[i]);
            writer.Write(i + 1 < uvs.texts.size() ? std::string_view(",\r\n")
                                                  : std::string_view("\r\n"));
        }
        writer.WriteLine("  }");
    }

    // The textures of baked meshes follow the table's.
    const std::vector<std::string>& bakedTextures = state.conversion.bakedTextures;
    const int listed = usedTextures + static_cast<int>(bakedTextures.size());
    if (lastRow > 0 || !bakedTextures.empty()) {
        writer.WriteLine("  texture_list{");
        WriteCountLine(writer, listed);
        for (int t = 1; t <= lastRow; ++t) {
            progress.Step();
            const TextureRow& texture = state.textures[static_cast<std::size_t>(t)];
            if (texture.listPosition == 0) continue;
            writer.Write("    ");
            if (texture.text.empty()) {
                writer.Write("texture{");
                writer.Write(texture.name);
                writer.Write("}");
            } else {
                writer.Write(texture.text);  // the file's own texture, as written
            }
            writer.Write(texture.listPosition == listed ? std::string_view("\r\n")
                                                        : std::string_view(",\r\n"));
        }
        for (std::size_t i = 0; i < bakedTextures.size(); ++i) {
            writer.Write("    ");
            writer.Write(bakedTextures[i]);
            writer.Write(usedTextures + static_cast<int>(i) + 1 == listed
                             ? std::string_view("\r\n")
                             : std::string_view(",\r\n"));
        }
        writer.WriteLine("  }");
    }

    // Face lines: "    <a, b, c>" with ", POSITION" for a textured face; "," on all but the last.
    // The output faces are the faces of the included meshes in table order, their corners
    // mapped through the conversion's remaps as they are written.
    writer.WriteLine("  face_indices{");
    WriteCountLine(writer, faces);
    const OutputFaces outputFaces(runs);
    // A triangle's own textures win over its mesh's: one index when its three corners share
    // one, else three.
    const std::vector<int> triangleRows = TriangleTextureRows(state);
    const PodVector<std::int32_t>& cornerTextures = state.scan.cornerTextures;
    const AppState& shared = state;  // read by the threads that form the lines
    lines.Write(faces, 160, [&](std::int64_t f, char* o) {
        thread_local std::size_t hint = 0;
        const CornerRow* c = nullptr;
        std::size_t m = 0;
        std::int64_t first = 0;
        outputFaces.Find(f, c, m, first, hint);
        const int textureRow = shared.scan.meshes[m].textureRow;
        const int baked =
            shared.conversion.bakedTexture.empty() ? -1 : shared.conversion.bakedTexture[m];
        std::memcpy(o, "    ", 4);
        o = PutTriple(o + 4, shared.conversion.vertexRemap[c[0].vertex],
                      shared.conversion.vertexRemap[c[1].vertex],
                      shared.conversion.vertexRemap[c[2].vertex]);
        const std::int32_t* own =
            cornerTextures.empty() || cornerTextures[static_cast<std::size_t>(first)] < 0
                ? nullptr
                : cornerTextures.data() + first;
        if (own != nullptr) {
            const TextureRow* corner[3];
            for (int i = 0; i < 3; ++i)
                corner[i] =
                    UsedTexture(shared, triangleRows[static_cast<std::size_t>(own[i])], lastRow);
            const int count = corner[0] == corner[1] && corner[1] == corner[2] ? 1 : 3;
            for (int i = 0; i < count && corner[i] != nullptr; ++i) {
                o[0] = ',';
                o[1] = ' ';
                o = PutDigits(o + 2, static_cast<std::uint64_t>(corner[i]->listPosition - 1));
            }
        } else if (baked >= 0) {
            o[0] = ',';
            o[1] = ' ';
            o = PutDigits(o + 2, static_cast<std::uint64_t>(usedTextures + baked));
        } else if (const TextureRow* texture = UsedTexture(shared, textureRow, lastRow)) {
            o[0] = ',';
            o[1] = ' ';
            o = PutDigits(o + 2, static_cast<std::uint64_t>(texture->listPosition - 1));
        }
        if (f + 1 < faces) *o++ = ',';
        o[0] = '\r';
        o[1] = '\n';
        return o + 2;
    });
    writer.WriteLine("  }");

    writer.WriteLine("  normal_indices{");
    WriteCountLine(writer, faces);
    lines.Write(progress.Stopped() ? 0 : faces, 128, [&](std::int64_t f, char* o) {
        thread_local std::size_t hint = 0;
        const CornerRow* c = nullptr;
        std::size_t m = 0;
        std::int64_t first = 0;
        outputFaces.Find(f, c, m, first, hint);
        std::memcpy(o, "    ", 4);
        o = PutTriple(o + 4, shared.conversion.normalRemap[c[0].normal],
                      shared.conversion.normalRemap[c[1].normal],
                      shared.conversion.normalRemap[c[2].normal]);
        if (f + 1 < faces) *o++ = ',';
        o[0] = '\r';
        o[1] = '\n';
        return o + 2;
    });
    writer.WriteLine("  }");

    if (!uvs.texts.empty() && !progress.Stopped()) {
        writer.WriteLine("  uv_indices{");
        WriteCountLine(writer, faces);
        std::int64_t f = 0;
        ForEachOutputFace(runs, [&](std::int64_t first) {
            std::uint32_t at[3];
            for (int i = 0; i < 3; ++i) {
                const std::int32_t uv = state.scan.cornerUvs[static_cast<std::size_t>(first + i)];
                at[i] = uv >= 0 ? uvs.remap[static_cast<std::size_t>(uv)] : uvs.none;
            }
            char* o = writer.Claim(128);
            std::memcpy(o, "    ", 4);
            o = PutTriple(o + 4, at[0], at[1], at[2]);
            if (++f < faces) *o++ = ',';
            o[0] = '\r';
            o[1] = '\n';
            writer.Written(o + 2);
        });
        writer.WriteLine("  }");
    }

    // The statements the meshes had after their triangles, as the file wrote them.
    for (const std::string& statement : state.conversion.tail) {
        writer.Write("  ");
        writer.WriteLine(statement);
    }

    if (progress.Stopped()) return Status::Cancelled();  // the temporary goes with the writer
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
