#include "scan/whole_scan.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "scan/pov_lexer.h"
#include "scan/quick_vector.h"
#include "state/thread_count.h"
#include "state/transform.h"
#include "state/worker_threads.h"
#include "text/format.h"
#include "text/reserved_words.h"

namespace polyknit {

namespace {

// ---- numbers and texts --------------------------------------------------------------------

// Room for the longest canonical vector text.
constexpr std::size_t kMaxVectorText = 3 * kMaxCanonicalNumber + 8;

// A component as written: LeadingNumber of its digits with the sign before them, as the
// classic reader reads "-1.5".
double ComponentValue(const PovNumberText& number) {
    if (!number.negative) return LeadingNumber(number.digits);
    char buffer[64];
    if (number.digits.size() + 1 <= sizeof(buffer)) {
        buffer[0] = '-';
        std::memcpy(buffer + 1, number.digits.data(), number.digits.size());
        return LeadingNumber(std::string_view(buffer, number.digits.size() + 1));
    }
    return LeadingNumber("-" + std::string(number.digits));
}

Vec3 VectorValue(const PovLiteralVector& vector) {
    const double x = ComponentValue(vector.components[0]);
    const double y = ComponentValue(vector.components[1]);
    const double z = vector.count > 2 ? ComponentValue(vector.components[2]) : 0.0;
    return {x, y, z};
}

// The canonical text of a vector: each component by WriteCanonicalNumber.
std::size_t WriteVectorText(const Vec3& v, char* out) {
    char* o = out;
    *o++ = '<';
    o += WriteCanonicalNumber(v.x, o);
    *o++ = ',';
    *o++ = ' ';
    o += WriteCanonicalNumber(v.y, o);
    *o++ = ',';
    *o++ = ' ';
    o += WriteCanonicalNumber(v.z, o);
    *o++ = '>';
    return static_cast<std::size_t>(o - out);
}

std::string UvText(double u, double v) {
    char buffer[2 * kMaxCanonicalNumber + 8];
    char* o = buffer;
    *o++ = '<';
    o += WriteCanonicalNumber(u, o);
    *o++ = ',';
    *o++ = ' ';
    o += WriteCanonicalNumber(v, o);
    *o++ = '>';
    return std::string(buffer, static_cast<std::size_t>(o - buffer));
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 Minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// (b-a)x(c-a) in double precision, as POV-Ray takes a triangle's normal.
Vec3 FaceNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
    return Cross(Minus(b, a), Minus(c, a));
}

bool ZeroArea(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 n = FaceNormal(a, b, c);
    return n.x * n.x + n.y * n.y + n.z * n.z == 0;
}

// The inverse of an affine transform (its linear part by the adjugate); the identity where
// the linear part is singular, as POV-Ray then has no inverse either.
Transform Inverse(const Transform& t) {
    const double(&m)[4][3] = t.m;
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    const double c02 = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    const double det = m[0][0] * c00 + m[1][0] * c01 + m[2][0] * c02;
    Transform r;
    if (det == 0 || !std::isfinite(det)) return r;
    r.m[0][0] = c00 / det;
    r.m[0][1] = c01 / det;
    r.m[0][2] = c02 / det;
    r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    for (int j = 0; j < 3; ++j) {
        r.m[3][j] = -(m[3][0] * r.m[0][j] + m[3][1] * r.m[1][j] + m[3][2] * r.m[2][j]);
    }
    return r;
}

// The transform of a literal modifier statement.
Transform ModifierOf(const BodyItem& item) {
    const Vec3 v{item.values[0], item.values[1], item.values[2]};
    switch (item.kind) {
        case BodyItemKind::Translate:
            return Translation(v);
        case BodyItemKind::Rotate:
            return Rotation(v);
        case BodyItemKind::Scale:
            return Scaling(v);
        case BodyItemKind::Matrix:
        case BodyItemKind::Transform:
            return FromMatrix(item.values);
        default:
            return Transform{};
    }
}

// ---- the fast path's test -----------------------------------------------------------------

inline bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
inline bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The end of the run of digits from p (before e), eight bytes a step where they lie inside
// the text: a byte is a digit when its value xor '0' is below 10.
inline const char* SkipDigits(const char* p, const char* e) {
    while (e - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        const std::uint64_t x = w ^ 0x3030303030303030ull;
        const std::uint64_t y = (x & 0x7F7F7F7F7F7F7F7Full) + 0x7676767676767676ull;
        const std::uint64_t other = (x | y) & 0x8080808080808080ull;
        if (other != 0) return p + (__builtin_ctzll(other) >> 3);
        p += 8;
    }
    while (p < e && IsDigitChar(*p)) ++p;
    return p;
}

// Where the plain triangle that starts at s (after its "{") ends: at its "}", when s holds
// exactly six literal vectors of three numbers each up to it: "<", a number with at most one
// sign right before it, ",", ..., ">", commas between the vectors optional, blanks between
// tokens, nothing else (no line end, no comment). For these the quick reader's texts and
// bounds are those of the lexer's reading. nullptr when the text is of any other form.
const char* PlainTriangleEnd(const char* s, const char* e) {
    const char* p = s;
    const auto blanks = [&] {
        while (p < e && IsBlankChar(*p)) ++p;
    };
    for (int v = 0; v < 6; ++v) {
        blanks();
        if (v > 0 && p < e && *p == ',') {
            ++p;
            blanks();
        }
        if (p == e || *p != '<') return nullptr;
        ++p;
        for (int c = 0; c < 3; ++c) {
            blanks();
            if (p < e && (*p == '-' || *p == '+')) ++p;
            const char* digits = p;
            p = SkipDigits(p, e);
            bool any = p != digits;
            if (p < e && *p == '.') {
                ++p;
                digits = p;
                p = SkipDigits(p, e);
                any = any || p != digits;
            }
            if (!any) return nullptr;
            if (p < e && (*p == 'e' || *p == 'E')) {
                ++p;
                if (p < e && (*p == '+' || *p == '-')) ++p;
                p = SkipDigits(p, e);
            }
            blanks();
            if (p == e || *p != (c < 2 ? ',' : '>')) return nullptr;
            ++p;
        }
    }
    blanks();
    return p < e && *p == '}' ? p : nullptr;
}

// ---- tokens -------------------------------------------------------------------------------

// True when `token` carries an expression on after an operand.
bool IsBinaryOperator(const PovToken& token, bool inVector) {
    if (token.kind != PovTokenKind::Punct) return false;
    switch (token.text.front()) {
        case '+':
        case '-':
        case '*':
        case '/':
        case '?':
        case ':':
        case '=':
        case '!':
        case '&':
        case '|':
        case '<':
        case '%':
        case '^':
            return true;
        case '>':
            return !inVector;
        default:
            return false;
    }
}

// Words that stand before a colour's numbers ("rgb <1,0,0>").
bool IsColourWord(std::string_view word) {
    return word == "rgb" || word == "rgbf" || word == "rgbt" || word == "rgbft" || word == "srgb" ||
           word == "srgbf" || word == "srgbt" || word == "srgbft" || word == "color" ||
           word == "colour" || word == "red" || word == "green" || word == "blue" ||
           word == "filter" || word == "transmit" || word == "gray" || word == "grey";
}

bool IsOnOffWord(std::string_view word) {
    return word == "on" || word == "off" || word == "true" || word == "false" || word == "yes" ||
           word == "no";
}

BodyItemKind StatementKind(std::string_view word) {
    if (word == "texture") return BodyItemKind::Texture;
    if (word == "inside_vector") return BodyItemKind::InsideVector;
    if (word == "translate") return BodyItemKind::Translate;
    if (word == "rotate") return BodyItemKind::Rotate;
    if (word == "scale") return BodyItemKind::Scale;
    if (word == "matrix") return BodyItemKind::Matrix;
    if (word == "transform") return BodyItemKind::Transform;
    return BodyItemKind::Other;
}

// ---- triangles ----------------------------------------------------------------------------

// A triangle as read, its numbers as written (after any baked modifiers).
struct Triangle {
    bool smooth = false;
    Vec3 points[3];
    Vec3 normals[3];
    bool hasUv = false;
    double uv[3][2] = {};
    int textureCount = 0;  // 0, 1 (texture { NAME }) or 3 (texture_list { A B C })
    std::string_view textures[3];
    std::int64_t line = 0;

    void Apply(const Transform& t) {
        for (int k = 0; k < 3; ++k) {
            points[k] = t.ApplyToPoint(points[k]);
            if (smooth) normals[k] = t.ApplyToNormal(normals[k]);
        }
    }
};

enum class Read : std::uint8_t {
    Ok,        // read; the lexer stands after it
    LeftOut,   // not literal: the lexer stands after its closing brace
    FileEnded  // the text ended inside it
};

// ---- pages of a mapped text ---------------------------------------------------------------

// The pages of a mapped text around a reading: those ahead of it read in a stretch at a time
// (one call instead of a fault per page), those well behind it handed back to the system, so
// that the file's size does not stay in memory (a later look back only reads them again).
struct PageWindow {
    std::size_t populated = 0;  // the pages before this offset are read in
    std::size_t released = 0;   // and those before this one handed back

    // The reading stands at `at`; pages are read in up to `limit` (a page boundary) at most.
    void Follow(std::string_view text, std::size_t at, std::size_t limit, std::size_t stretch) {
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        if (at + stretch > populated && populated < limit) {
            const std::size_t until = std::min(limit, (at + 2 * stretch) / page * page);
            if (until > populated) {
                (void)::madvise(const_cast<char*>(text.data()) + populated, until - populated,
                                MADV_POPULATE_READ);
                populated = until;
            }
        }
        if (at > released + 2 * stretch) HandBack(text, (at - stretch) / page * page);
    }
    // Hands back the pages from `released` up to `until` (a page boundary).
    void HandBack(std::string_view text, std::size_t until) {
        if (until <= released) return;
        (void)::madvise(const_cast<char*>(text.data()) + released, until - released, MADV_DONTNEED);
        released = until;
    }
};

// ---- chunks read ahead --------------------------------------------------------------------

// A stretch of a chunk that its thread read as the body of a mesh, from a line start up to a
// token where a mesh body's reading stops. Its lines count from 1 at `start`; its rows, texts
// and names are the chunk's tables from where the part before it left them.
struct ChunkPart {
    std::size_t start = 0;  // a line start: its reading begins there
    std::size_t stop = 0;   // where its reading stopped, before a token
    PovLexState stopState;
    std::size_t rowsBegin = 0;  // its corner rows in the chunk's table
    std::size_t rowsEnd = 0;
    std::size_t textsEnd = 0;  // the chunk's pool, texture names and uv texts after it
    std::size_t textureNamesEnd = 0;
    std::size_t uvTextsEnd = 0;
    Bounds vertices;  // what its own triangles widen
    Bounds normals;
    LeftOutTriangles leftOut;
    LeftOutTriangles zeroArea;
    std::int64_t faces = 0;
    std::int64_t flat = 0;
    std::vector<std::int64_t> dropped;  // its corner rows of fast triangles of zero area
    // The first point where its reading checks the area of the fast triangle before
    // (CheckFastArea): the file's reading checks its own open one there, so that the count
    // of zero-area triangles goes in the order of the sequential reading.
    bool settles = false;
    std::int64_t zeroBefore = 0;     // zero-area triangles counted before that point
    std::int64_t zeroAfterLine = 0;  // the line of the first one after it
    std::int64_t openRow = -1;       // its last fast triangle, its area not yet checked
    std::int64_t openLine = 0;
};

// A stretch of the text read ahead by a thread into tables of its own: as the body of a mesh
// from its start, and again from each later line in it that starts with a triangle's keyword
// after a stop (the end of a mesh's body, another mesh's start), in parts. The file's reading
// takes the parts over in order, each where it arrives at its start in a mesh body.
struct Chunk {
    std::size_t start = 0;  // a line start: its reading begins there
    std::size_t end = 0;    // tokens that begin from here on are the next chunk's

    // What its reading gives.
    ScanResult scan;
    std::vector<ChunkPart> parts;

    // Its taking over by the file's reading.
    std::uint32_t place = 0;                        // where its texts stand among all texts
    std::size_t pool = 0;                           // its pool among those taken
    std::shared_ptr<PodVector<CornerRow>> corners;  // its rows, taken from `scan`
    std::vector<std::int32_t> textureMap;           // its texture names' and uv texts' indices in
    std::vector<std::int32_t> uvMap;                // the file's, for those taken so far

    std::atomic<std::size_t> reached{0};  // how far its reading has come, for the progress
    std::atomic<bool> unwanted{false};    // the file's reading passed its start: not taken over
    bool done = false;                    // under the lock of its ChunkReading
};

class ChunkReading;

// What a mesh or union row collects while its body is read.
struct RowTally {
    std::int64_t faces = 0;
    std::int64_t flat = 0;
    std::int64_t firstCorner = 0;
    std::vector<std::int64_t> dropped;  // first corner rows of fast triangles of zero area
};

class WholeScanner {
  public:
    // `mapped`: `text` is a read-only file mapping, whose pages behind the reading are handed
    // back as it goes, so that the file's size does not stay in memory.
    WholeScanner(std::string_view text, const std::string& name, ScanResult& scan,
                 Controls& controls, bool mapped = false)
        : text_(text),
          name_(name),
          scan_(scan),
          controls_(controls),
          lexer_(text, true),
          mapped_(mapped) {}

    void Run();
    // The user stopped the scan at one of its progress points.
    bool Cancelled() const { return cancelled_; }

    // Takes the tables of the chunks that `chunks` reads ahead wherever the reading arrives at
    // a chunk's start in a mesh body.
    void UseChunks(ChunkReading* chunks, int threads) {
        chunks_ = chunks;
        threads_ = threads;
    }
    // Reads `chunk` as the body of a mesh from its start (on a pool thread: nothing of
    // controls is called), up to its first token at or after its end, or to the first token
    // that is not a triangle or that a mesh body's reading does not pass over; after such a
    // stop, on from the next line in the chunk that starts with a triangle's keyword, as a
    // part of its own.
    // `tableSlots` is the largest table a chunk of this text has needed so far: the chunk's
    // pool starts with one of that size (the chunks of a file are much alike), and it is
    // raised to this chunk's.
    // It is read in at most 1 + its bytes / partBytes parts.
    void ReadChunk(Chunk& chunk, const std::atomic<bool>& stop,
                   std::atomic<std::size_t>& tableSlots, std::size_t partBytes);

  private:
    // -- progress
    void Progress() {
        if (lexer_.Offset() < nextProgress_) return;
        ShowProgress();
    }
    void ShowProgress();
    // Asks whether the user stopped the scan; if so, the text ends where the reading stands.
    bool AskCancel();
    void ShowDone();
    void FollowReading();

    // -- lexing helpers
    PovToken Peek() {
        const PovLexer::Mark mark = lexer_.Save();
        const PovToken token = lexer_.Next();
        lexer_.Restore(mark);
        return token;
    }
    bool TakePunct(char c) {
        const PovLexer::Mark mark = lexer_.Save();
        if (lexer_.Next().IsPunct(c)) return true;
        lexer_.Restore(mark);
        return false;
    }
    const char* Here() const { return lexer_.Text().data() + lexer_.Offset(); }
    // Passes over the rest of a block whose "{" has been read; false where the text ends.
    bool SkipRestOfBlock() {
        int depth = 1;
        return lexer_.SkipBlock(depth) == PovSkip::Closed;
    }
    bool SkipParens(char open, char close);
    void SkipExpression(bool inVector = false);
    void SkipDeclaredValue();
    // Passes over a directive and its arguments; `evaluates` is set for those that make
    // POV-Ray's result differ from the text as written.
    void SkipDirective(const PovToken& directive, bool& evaluates);
    bool ReadLiteralFloat(double& value);
    int ReadLiteralNumbers(double* values, int most);

    // -- triangles
    Read ParseTriangle(bool smooth, std::int64_t line, Triangle& triangle);
    bool ReadUvs(Triangle& triangle);
    bool ReadTextureName(std::string_view& name, const PovToken& keyword);
    // After a triangle's keyword: blanks, "{" on the same line, and `stretch` the text from
    // after it up to the first "}"; false where the text has no such form.
    bool TriangleBraces(std::string_view& stretch) const;
    bool FastTriangle(RowTally& tally);
    bool FastFlatTriangle(std::int64_t line, RowTally& tally);
    // Reads the triangle whose keyword has just been read into the current row; false
    // where the text ended inside it.
    bool ReadTriangle(bool smooth, std::int64_t line, RowTally& tally);
    void Commit(const Triangle& triangle, RowTally& tally);
    void AddTextures(const Triangle& triangle, std::size_t before);
    void AddUvs(const Triangle& triangle, std::size_t before);
    void SettleQuick();
    void CheckFastArea();
    void NoteZeroArea(std::int64_t line);
    void FinishRow(RowTally& tally);

    // -- chunks read ahead
    void TakeChunks(RowTally& tally);
    void Adopt(Chunk& chunk, std::size_t index, RowTally& tally, std::int64_t startLine);
    // Where the next part to take over starts (the next chunk's start, or a later part of the
    // chunk whose first part was taken).
    std::size_t NextTakeStart() const;
    // The next chunk is taken over or passed: its tables go, and the reading looks to the next.
    void PassChunk();
    void ReleasePassedChunks();
    void MarkTakenRows();
    void JoinTakenTexts();

    // -- statements
    BodyItem ReadStatement(const PovToken& keyword);
    bool ReadTransformBlock(Transform& transform);
    int transformDepth_ = 0;  // transform blocks open while one is read

    // -- objects
    void ReadMesh(std::string declaredName);
    enum class Body : std::uint8_t { Closed, FileEnded, Refused };
    Body ReadUnionBody(bool dry, int level, MeshRow* row, RowTally* tally,
                       std::vector<Triangle>* into, int& triangles);
    void TryUnion(std::string declaredName);
    void AddMember(Triangle& triangle, const Transform& transform, std::string_view texture,
                   std::vector<Triangle>* into, RowTally* tally);
    Body ReadObjectMember(bool dry, std::vector<Triangle>* into, RowTally* tally, int& triangles,
                          bool& evaluates);

    MeshRow NewRow(std::string declaredName) const {
        MeshRow row;
        row.name = "Mesh" + FormatValue(static_cast<double>(scan_.MeshCount()), "000");
        row.declaredName = std::move(declaredName);
        return row;
    }

    std::string_view text_;
    const std::string& name_;
    ScanResult& scan_;
    Controls& controls_;
    PovLexer lexer_;
    QuickVectorReader quick_;
    bool initialise_ = true;
    bool fileEnded_ = false;
    bool cancelled_ = false;
    std::size_t nextProgress_ = 0;
    long long shownPercent_ = 0;
    bool mapped_ = false;
    PageWindow pages_;  // of the mapping, around the reading
    // The last fast triangle, whose area is known once its texts have their pool ids.
    std::int64_t fastRow_ = -1;
    std::int64_t fastLine_ = 0;
    RowTally* fastTally_ = nullptr;
    std::unordered_map<std::string, std::int32_t> textureIndex_;
    std::unordered_map<std::string, std::int32_t> uvIndex_;
    ChunkReading* chunks_ = nullptr;  // the chunks read ahead, or none
    std::size_t nextChunk_ = 0;       // the first of them not yet taken over or passed
    std::size_t nextPart_ = 0;        // its next part to take over
    ChunkPart* part_ = nullptr;       // the chunk's part this scanner reads (on a pool thread)
    // The texts of the chunks taken over, joined into the pool once the reading ends (by
    // several threads); a text's place among all texts is counted through the pool's and the
    // chunks' in the order the file gives them: takenRuns_[k] is the k-th part taken over, the
    // pool's size then and the part's new texts in its chunk's pool. A taken row marked before
    // the join holds kTakenText | the place of its text.
    static constexpr std::uint32_t kTakenText = 0x80000000u;
    // The corner rows of a chunk taken over: they stand at `at` in the file's table, whose
    // room is held for them but not written until the texts are joined (then, on all threads,
    // with their joined ids); `place` is where the chunk's texts stand among all texts.
    // Written sooner (`MarkTakenRows`) only where the reading moves rows (FinishRow).
    // The rows are `count` of the chunk's table from `begin`; the table goes with the last
    // of its parts' rows written.
    struct TakenRows {
        std::size_t at;
        std::uint32_t place;
        std::shared_ptr<PodVector<CornerRow>> table;
        std::size_t begin;
        std::size_t count;
        const CornerRow* Rows() const { return table->data() + begin; }
    };
    std::vector<TakenRows> takenRows_;
    std::vector<VectorPool> takenPools_;
    struct TakenRun {
        std::uint32_t poolBreak;  // the pool's size when the part was taken over
        std::size_t pool;         // in takenPools_
        std::uint32_t first;
        std::uint32_t count;
    };
    std::vector<TakenRun> takenRuns_;
    std::size_t takenTexts_ = 0;
    bool fastTaken_ = false;      // the open fast triangle is a taken chunk's
    bool fastTakenZero_ = false;  // and its area, found from the chunk's texts, is 0
    int threads_ = 1;
};

// The chunks of a text and the pool of threads that reads them ahead, in order, at most
// `window` chunks beyond the first one the file's reading still needs (so that the tables
// waiting to be taken over stay few). The file's reading lends a hand while it waits.
class ChunkReading {
  public:
    ChunkReading(std::string_view text, const std::string& name, Controls& controls, bool mapped,
                 std::vector<std::unique_ptr<Chunk>> chunks, int threads, std::size_t partBytes)
        : text_(text),
          name_(name),
          controls_(controls),
          mapped_(mapped),
          chunks_(std::move(chunks)),
          window_(4 * static_cast<std::size_t>(threads)),
          partBytes_(partBytes) {
        try {
            for (int t = 1; t < threads; ++t) threads_.Start([this] { Work(); });
        } catch (const std::system_error&) {
            // Fewer threads read ahead; the file's reading takes the chunks they leave.
        }
    }
    ~ChunkReading() {
        Stop();
        threads_.Wait();
    }
    ChunkReading(const ChunkReading&) = delete;
    ChunkReading& operator=(const ChunkReading&) = delete;

    std::size_t Count() const { return chunks_.size(); }
    Chunk& At(std::size_t i) { return *chunks_[i]; }

    // Waits until chunk i is read, reading later ones meanwhile; `poll` is asked every few
    // milliseconds and gives true to stop waiting (false is then returned).
    bool WaitFor(std::size_t i, const std::function<bool()>& poll) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!chunks_[i]->done) {
            std::size_t j = 0;
            if (Take(j)) {
                lock.unlock();
                Read(j);
                lock.lock();
                Finish(j);
                continue;
            }
            changed_.wait_for(lock, std::chrono::milliseconds(2));
            if (chunks_[i]->done) break;
            lock.unlock();
            const bool stop = poll();
            lock.lock();
            if (stop) return false;
        }
        return true;
    }

    // The file's reading needs chunk i no more (taken over or passed): its tables go.
    void Release(std::size_t i) {
        Chunk& chunk = *chunks_[i];
        chunk.unwanted.store(true, std::memory_order_relaxed);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (chunk.done) Forget(chunk);
            released_ = i + 1;
        }
        changed_.notify_all();
    }

    // The bytes read from chunk i on, beyond `from` (the file's reading), for the progress.
    std::size_t BytesReadFrom(std::size_t i, std::size_t from) const {
        std::size_t bytes = 0;
        for (std::size_t j = i; j < chunks_.size(); ++j) {
            const Chunk& chunk = *chunks_[j];
            const std::size_t reached = chunk.reached.load(std::memory_order_relaxed);
            const std::size_t begin = std::max(chunk.start, from);
            if (reached > begin) bytes += reached - begin;
        }
        return bytes;
    }

  private:
    // Every thread leaves off at its next check.
    void Stop() {
        stopping_.store(true, std::memory_order_relaxed);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
    }

    // The next chunk to read, under the lock.
    bool Take(std::size_t& i) {
        while (next_ < chunks_.size() && next_ < released_ + window_ && !stop_) {
            Chunk& chunk = *chunks_[next_];
            i = next_++;
            if (chunk.unwanted.load(std::memory_order_relaxed)) {
                chunk.done = true;
                continue;
            }
            return true;
        }
        return false;
    }
    void Read(std::size_t i);
    void Finish(std::size_t i) {
        Chunk& chunk = *chunks_[i];
        chunk.done = true;
        if (chunk.unwanted.load(std::memory_order_relaxed)) Forget(chunk);
        changed_.notify_all();
    }
    static void Forget(Chunk& chunk) {
        ClearScan(chunk.scan);
        std::vector<ChunkPart>().swap(chunk.parts);
        chunk.corners.reset();
        std::vector<std::int32_t>().swap(chunk.textureMap);
        std::vector<std::int32_t>().swap(chunk.uvMap);
    }
    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            std::size_t i = 0;
            if (Take(i)) {
                lock.unlock();
                Read(i);
                lock.lock();
                Finish(i);
                continue;
            }
            if (stop_ || next_ >= chunks_.size()) return;
            changed_.wait(lock);
        }
    }

    std::string_view text_;
    const std::string& name_;
    Controls& controls_;  // handed to the chunks' scanners, which never call it
    bool mapped_;
    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::size_t window_;
    std::size_t partBytes_;
    ThreadGroup threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;      // the next chunk to read
    std::size_t released_ = 0;  // chunks before it are no more needed
    bool stop_ = false;
    std::atomic<bool> stopping_{false};       // stop_, read without the lock
    std::atomic<std::size_t> tableSlots_{0};  // the largest table of a chunk's pool so far
};

void ChunkReading::Read(std::size_t i) {
    Chunk& chunk = *chunks_[i];
    WholeScanner scanner(text_, name_, chunk.scan, controls_, mapped_);
    scanner.ReadChunk(chunk, stopping_, tableSlots_, partBytes_);
}

// The bytes of a text at a few places, for finding where it is cut. A mapped file's bytes are
// read from the file itself (`fd`), not through the mapping: a look through the mapping maps
// a whole large block of the page cache, which would count against the run's memory at once
// for every cut.
class TextPeek {
  public:
    TextPeek(std::string_view text, int fd) : text_(text), fd_(fd) {}

    // The text from `at` on, `length` bytes at most (fewer only at its end or when the file
    // cannot be read there).
    std::string_view At(std::size_t at, std::size_t length) {
        if (at >= text_.size()) return {};
        length = std::min(length, text_.size() - at);
        if (fd_ < 0) return text_.substr(at, length);
        buffer_.resize(length);
        std::size_t got = 0;
        while (got < length) {
            const ssize_t n =
                ::pread(fd_, buffer_.data() + got, length - got, static_cast<off_t>(at + got));
            if (n > 0) {
                got += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
        return {buffer_.data(), got};
    }

  private:
    std::string_view text_;
    int fd_;
    std::vector<char> buffer_;
};

// The first LF or CR of `text` at or after `from`, or npos: a search for the LF, then for a CR
// before it (find_first_of would look each character up in the set).
std::size_t FindLineEnd(std::string_view text, std::size_t from) {
    if (from >= text.size()) return std::string_view::npos;
    const char* s = text.data();
    const auto* lf = static_cast<const char*>(std::memchr(s + from, '\n', text.size() - from));
    const std::size_t until = lf ? static_cast<std::size_t>(lf - s) : text.size();
    const auto* cr = static_cast<const char*>(std::memchr(s + from, '\r', until - from));
    if (cr) return static_cast<std::size_t>(cr - s);
    return lf ? until : std::string_view::npos;
}

// The start of the line after the one that `from` stands in (a CR LF one line end), or npos
// where that line has no end or ends with the text's last character (a CR there might be the
// first half of a CR LF).
std::size_t NextLineStart(std::string_view text, std::size_t from) {
    const std::size_t end = FindLineEnd(text, from);
    if (end == std::string_view::npos || end + 1 >= text.size()) return std::string_view::npos;
    return end + (text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
}

// Whether `line` (a stretch of text from a line start) starts with a triangle's keyword after
// blanks and tabs.
bool StartsTriangle(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const std::string_view rest = line.substr(at, 16);
    for (const std::string_view word :
         {std::string_view("smooth_triangle"), std::string_view("triangle")}) {
        if (rest.substr(0, word.size()) != word) continue;
        if (word.size() >= rest.size()) return false;
        const char c = rest[word.size()];
        return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigitChar(c) || c == '_');
    }
    return false;
}

// The first line that starts after `from` and before `end` with a triangle's keyword (line
// ends LF, CR LF and a lone CR), or `end`.
std::size_t NextTriangleLine(std::string_view text, std::size_t from, std::size_t end) {
    const std::string_view within = text.substr(0, end);
    for (std::size_t at = NextLineStart(within, from); at != std::string_view::npos;
         at = NextLineStart(within, at)) {
        if (StartsTriangle(text.substr(at, 32))) return at;
    }
    return end;
}

// Where the text is cut into chunks: every `bytes` or so, at a line start (with
// `seekTriangles`, at the first line nearby that starts with a triangle's keyword, where the
// mesh body's reading most likely stands between two tokens). Where the cuts stand changes
// only how the work is shared, never what the scan gives.
std::vector<std::unique_ptr<Chunk>> CutIntoChunks(std::string_view text, std::size_t bytes,
                                                  bool seekTriangles, int fd) {
    std::vector<std::unique_ptr<Chunk>> chunks;
    const std::size_t n = text.size();
    TextPeek peek(text, fd);
    constexpr std::size_t kSeek = 64 << 10;  // how far a triangle's line is looked for
    // The first line start after the line end (LF, CR LF or a lone CR) that begins at or
    // after `at - 1`, or n. A CR right before the cut's LF is never split from it.
    const auto lineStartFrom = [&](std::size_t at) -> std::size_t {
        if (at == 0 || at > n) return n;
        for (std::size_t from = at - 1; from < n; from += kSeek) {
            const std::string_view part = peek.At(from, kSeek);
            if (part.empty()) return n;
            const std::size_t end = FindLineEnd(part, 0);
            if (end == std::string_view::npos) continue;
            if (part[end] == '\n') return from + end + 1;
            const std::size_t after = from + end + 1;  // after the CR: a LF may follow
            const std::string_view next =
                end + 1 < part.size() ? part.substr(end + 1, 1) : peek.At(after, 1);
            return !next.empty() && next[0] == '\n' ? after + 1 : after;
        }
        return n;
    };
    std::size_t at = bytes;
    while (at < n) {
        std::size_t start = lineStartFrom(at);
        if (start >= n) break;
        if (seekTriangles) {
            // The lines that start within kSeek of the cut, each looked at over its first
            // bytes (a triangle's keyword after a few blanks).
            constexpr std::size_t kLook = 256;
            const std::string_view near = peek.At(start, kSeek + kLook);
            for (std::size_t line = 0; line < near.size() && line < kSeek;) {
                if (StartsTriangle(near.substr(line, kLook))) {
                    start += line;
                    break;
                }
                // The next line (one after a CR at the end of the look is not looked at).
                line = NextLineStart(near, line);
                if (line == std::string_view::npos) break;
            }
        }
        auto chunk = std::make_unique<Chunk>();
        chunk->start = start;
        chunk->reached.store(start, std::memory_order_relaxed);
        if (!chunks.empty()) chunks.back()->end = start;
        chunks.push_back(std::move(chunk));
        at = start + std::max<std::size_t>(bytes, 1);
    }
    if (!chunks.empty()) chunks.back()->end = n;
    return chunks;
}

void WholeScanner::FollowReading() {
    constexpr std::size_t kStretch = 1 << 20;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t at = lexer_.Offset();
    // A chunk taken over was read in (and handed back) by its own thread.
    if (pages_.populated < at) pages_.populated = at / page * page;
    // Not into the next chunk read ahead: its own thread reads it in, and the reading here
    // most likely takes it over without reading it.
    std::size_t limit = text_.size();
    if (chunks_ && nextChunk_ < chunks_->Count())
        limit = std::min(limit, (NextTakeStart() + page - 1) / page * page);
    pages_.Follow(text_, at, limit, kStretch);
}

bool WholeScanner::AskCancel() {
    if (!cancelled_ && controls_.CancelRequested()) {
        // The text ends here for every reader of it: the scan winds up as at the file's end.
        cancelled_ = true;
        text_ = text_.substr(0, lexer_.Offset());
        lexer_.StopHere();
    }
    return cancelled_;
}

void WholeScanner::ShowDone() {
    // The text read so far: up to the reading's place, and what the threads have read ahead.
    const double size = static_cast<double>(std::max<std::size_t>(1, text_.size()));
    std::size_t done = lexer_.Offset();
    // (Beyond the reading's place only: it may stand inside a chunk whose parts it takes.)
    if (chunks_ && nextChunk_ < chunks_->Count())
        done += chunks_->BytesReadFrom(nextChunk_, lexer_.Offset());
    const double fraction = std::min(1.0, static_cast<double>(done) / size);
    const long long percent = std::llround(fraction * 100);
    if (percent > shownPercent_) {
        shownPercent_ = percent;
        controls_.SetProgress(static_cast<float>(fraction * 100));
        controls_.SetMessage("Scanning " + name_ + " for meshes. (" + FormatValue(fraction, "0%") +
                             ")");
    }
}

void WholeScanner::ShowProgress() {
    if (AskCancel()) return;
    if (chunks_) ReleasePassedChunks();
    ShowDone();
    const double size = static_cast<double>(std::max<std::size_t>(1, text_.size()));
    if (mapped_) FollowReading();
    // The offset of the next whole percent (half a percent on, where the rounding turns), and
    // at most a few megabytes on, so that a stop is seen soon in a large file.
    constexpr std::size_t kAskEvery = 4 << 20;
    nextProgress_ =
        static_cast<std::size_t>((static_cast<double>(shownPercent_) + 0.5) / 100 * size);
    nextProgress_ = std::min(nextProgress_, lexer_.Offset() + kAskEvery);
    if (nextProgress_ <= lexer_.Offset()) nextProgress_ = lexer_.Offset() + 1;
}

// ---- passing over text --------------------------------------------------------------------

bool WholeScanner::SkipParens(char open, char close) {
    // The opening one has been read.
    int depth = 1;
    for (;;) {
        const PovToken token = lexer_.Next();
        if (token.kind == PovTokenKind::End || token.kind == PovTokenKind::Unterminated)
            return false;
        if (token.IsPunct(open)) ++depth;
        if (token.IsPunct(close) && --depth == 0) return true;
        // A brace ends what parentheses could hold: the statement was broken.
        if (token.IsPunct('{') || token.IsPunct('}')) {
            return false;
        }
    }
}

void WholeScanner::SkipExpression(bool inVector) {
    for (;;) {
        // An operand, after unary signs.
        PovLexer::Mark mark = lexer_.Save();
        PovToken token = lexer_.Next();
        while (token.IsPunct('-') || token.IsPunct('+') || token.IsPunct('!')) {
            mark = lexer_.Save();
            token = lexer_.Next();
        }
        if (token.kind == PovTokenKind::Number || token.kind == PovTokenKind::String) {
            // taken
        } else if (token.IsPunct('(')) {
            if (!SkipParens('(', ')')) return;
        } else if (token.IsPunct('<')) {
            for (;;) {
                SkipExpression(true);
                if (TakePunct(',')) continue;
                (void)TakePunct('>');
                break;
            }
        } else if (token.kind == PovTokenKind::Word) {
            if (IsColourWord(token.text)) continue;  // the colour's numbers follow
            if (TakePunct('(') && !SkipParens('(', ')')) return;
            if (TakePunct('[') && !SkipParens('[', ']')) return;
        } else {
            lexer_.Restore(mark);
            return;
        }
        // Members (".x") and an operator carry it on.
        for (;;) {
            const PovLexer::Mark at = lexer_.Save();
            const PovToken next = lexer_.Next();
            if (next.IsPunct('.')) {
                const PovToken member = lexer_.Next();
                if (member.kind == PovTokenKind::Word) continue;
                lexer_.Restore(at);
                return;
            }
            if (IsBinaryOperator(next, inVector)) {
                (void)TakePunct('=');  // "<=", ">=", "!="
                break;
            }
            lexer_.Restore(at);
            return;
        }
    }
}

void WholeScanner::SkipDeclaredValue() {
    const PovLexer::Mark mark = lexer_.Save();
    const PovToken first = lexer_.Next();
    if (first.kind == PovTokenKind::Word && !IsColourWord(first.text)) {
        if (first.text == "array") {
            while (TakePunct('[')) {
                if (!SkipParens('[', ']')) return;
            }
            if (TakePunct('{')) (void)SkipRestOfBlock();
            (void)TakePunct(';');
            return;
        }
        if (first.text == "function") {
            if (TakePunct('(') && !SkipParens('(', ')')) return;
        }
        if (TakePunct('{')) {
            // An object, a texture (layers follow as further texture blocks), a pigment...
            if (!SkipRestOfBlock()) return;
            while (first.text == "texture") {
                const PovLexer::Mark at = lexer_.Save();
                if (lexer_.Next().IsWord("texture") && TakePunct('{')) {
                    if (!SkipRestOfBlock()) return;
                    continue;
                }
                lexer_.Restore(at);
                break;
            }
            (void)TakePunct(';');
            return;
        }
    }
    lexer_.Restore(mark);
    SkipExpression();
    (void)TakePunct(';');
}

void WholeScanner::SkipDirective(const PovToken& directive, bool& evaluates) {
    const std::string_view name = directive.DirectiveName();
    if (name == "declare" || name == "local") {
        const PovLexer::Mark mark = lexer_.Save();
        if (lexer_.Next().kind != PovTokenKind::Word) {
            lexer_.Restore(mark);
            return;
        }
        while (TakePunct('[')) {
            if (!SkipParens('[', ']')) return;
        }
        if (!TakePunct('=')) return;
        SkipDeclaredValue();
        return;
    }
    if (name == "if") {
        evaluates = true;
        if (!TakePunct('(')) return;
        const PovLexer::Mark mark = lexer_.Save();
        const PovToken condition = lexer_.Next();
        const bool literalFalse =
            ((condition.kind == PovTokenKind::Number && LeadingNumber(condition.text) == 0) ||
             condition.IsWord("false") || condition.IsWord("off") || condition.IsWord("no")) &&
            TakePunct(')');
        if (!literalFalse) {
            lexer_.Restore(mark);
            (void)SkipParens('(', ')');
            return;
        }
        // A section POV-Ray never reads: passed over by its directives, as POV-Ray does, up
        // to its #else (whose part is read) or its #end.
        int depth = 0;
        for (;;) {
            const PovToken token = lexer_.Next();
            if (token.kind == PovTokenKind::End) return;
            if (token.kind != PovTokenKind::Directive) continue;
            const std::string_view inner = token.DirectiveName();
            if (inner == "if" || inner == "ifdef" || inner == "ifndef" || inner == "while" ||
                inner == "for" || inner == "switch" || inner == "macro") {
                ++depth;
            } else if (inner == "end") {
                if (depth-- == 0) return;
            } else if (depth == 0 && (inner == "else" || inner == "elseif")) {
                if (inner == "elseif" && TakePunct('(')) (void)SkipParens('(', ')');
                return;
            }
        }
    }
    if (name == "ifdef" || name == "ifndef" || name == "while" || name == "for" ||
        name == "switch") {
        evaluates = true;
        if (TakePunct('(')) (void)SkipParens('(', ')');
        return;
    }
    if (name == "elseif" || name == "case" || name == "range" || name == "read" ||
        name == "write") {
        if (TakePunct('(')) (void)SkipParens('(', ')');
        return;
    }
    if (name == "else" || name == "end" || name == "break") return;
    if (name == "macro") {
        evaluates = true;
        const PovLexer::Mark mark = lexer_.Save();
        if (lexer_.Next().kind != PovTokenKind::Word) lexer_.Restore(mark);
        if (TakePunct('(')) (void)SkipParens('(', ')');
        return;
    }
    if (name == "include") {
        evaluates = true;
        SkipExpression();
        return;
    }
    if (name == "debug" || name == "warning" || name == "error" || name == "version") {
        SkipExpression();
        (void)TakePunct(';');
        return;
    }
    if (name == "undef" || name == "fclose") {
        const PovLexer::Mark mark = lexer_.Save();
        if (lexer_.Next().kind != PovTokenKind::Word) lexer_.Restore(mark);
        return;
    }
    if (name == "fopen") {
        for (int k = 0; k < 3; ++k) {
            const PovLexer::Mark mark = lexer_.Save();
            const PovToken token = lexer_.Next();
            if (token.kind != PovTokenKind::Word && token.kind != PovTokenKind::String) {
                lexer_.Restore(mark);
                return;
            }
        }
        return;
    }
    // Any other directive: its parenthesised or braced argument, if any.
    if (TakePunct('(')) {
        (void)SkipParens('(', ')');
    } else if (TakePunct('{')) {
        (void)SkipRestOfBlock();
    }
}

// A float written as signs and a number, not carried on by an operator.
bool WholeScanner::ReadLiteralFloat(double& value) {
    const PovLexer::Mark mark = lexer_.Save();
    PovToken token = lexer_.Next();
    bool negative = false;
    while (token.IsPunct('-') || token.IsPunct('+')) {
        negative ^= token.text.front() == '-';
        token = lexer_.Next();
    }
    if (token.kind != PovTokenKind::Number) {
        lexer_.Restore(mark);
        return false;
    }
    const PovLexer::Mark end = lexer_.Save();
    const PovToken after = lexer_.Next();
    lexer_.Restore(end);
    if (IsBinaryOperator(after, false) || after.IsPunct('.') || after.IsPunct('(') ||
        after.IsPunct('[')) {
        lexer_.Restore(mark);
        return false;
    }
    value = ComponentValue({token.text, negative});
    return true;
}

// "<" up to `most` signed numbers separated by commas ">", not carried on by an operator:
// gives how many, or 0 with nothing consumed.
int WholeScanner::ReadLiteralNumbers(double* values, int most) {
    const PovLexer::Mark mark = lexer_.Save();
    const auto fail = [&] {
        lexer_.Restore(mark);
        return 0;
    };
    if (!lexer_.Next().IsPunct('<')) return fail();
    int count = 0;
    for (;;) {
        PovToken token = lexer_.Next();
        bool negative = false;
        while (token.IsPunct('-') || token.IsPunct('+')) {
            negative ^= token.text.front() == '-';
            token = lexer_.Next();
        }
        if (token.kind != PovTokenKind::Number || count == most) return fail();
        values[count++] = ComponentValue({token.text, negative});
        const PovToken after = lexer_.Next();
        if (after.IsPunct(',')) continue;
        if (!after.IsPunct('>')) return fail();
        break;
    }
    const PovLexer::Mark end = lexer_.Save();
    const PovToken after = lexer_.Next();
    lexer_.Restore(end);
    if (IsBinaryOperator(after, false) || after.IsPunct('.') || after.IsPunct('(') ||
        after.IsPunct('['))
        return fail();
    return count;
}

// ---- triangles ----------------------------------------------------------------------------

bool WholeScanner::ReadTextureName(std::string_view& name, const PovToken& keyword) {
    // "{ NAME }" after the keyword gives NAME; any other texture block (a triangle object's
    // own, in a union) its whole text from the keyword to its "}". The lexer stands after the
    // "}" either way.
    if (!TakePunct('{')) return false;
    const PovLexer::Mark mark = lexer_.Save();
    const PovToken word = lexer_.Next();
    if (word.kind == PovTokenKind::Word && TakePunct('}')) {
        name = word.text;
        return true;
    }
    lexer_.Restore(mark);
    if (!SkipRestOfBlock()) return false;
    const char* end = lexer_.Text().data() + lexer_.Offset();
    name =
        std::string_view(keyword.text.data(), static_cast<std::size_t>(end - keyword.text.data()));
    return true;
}

bool WholeScanner::ReadUvs(Triangle& triangle) {
    for (int k = 0; k < 3; ++k) {
        if (k > 0) (void)TakePunct(',');
        PovLiteralVector uv;
        if (ReadLiteralVector(lexer_, uv) != PovVectorRead::Literal) return false;
        triangle.uv[k][0] = ComponentValue(uv.components[0]);
        triangle.uv[k][1] = ComponentValue(uv.components[1]);
    }
    triangle.hasUv = true;
    return true;
}

Read WholeScanner::ParseTriangle(bool smooth, std::int64_t line, Triangle& triangle) {
    triangle = Triangle{};
    triangle.smooth = smooth;
    triangle.line = line;
    if (!TakePunct('{')) {
        // No block of its own: nothing to read (a "}" after it is the body's).
        return Peek().kind == PovTokenKind::End ? Read::FileEnded : Read::LeftOut;
    }
    const auto leaveOut = [&] { return SkipRestOfBlock() ? Read::LeftOut : Read::FileEnded; };
    const int count = smooth ? 6 : 3;
    for (int k = 0; k < count; ++k) {
        if (k > 0) (void)TakePunct(',');
        PovLiteralVector vector;
        const PovVectorRead read = ReadLiteralVector(lexer_, vector);
        if (read == PovVectorRead::End) return Read::FileEnded;
        if (read != PovVectorRead::Literal) return leaveOut();
        const Vec3 value = VectorValue(vector);
        if (smooth) {
            (k % 2 == 0 ? triangle.points : triangle.normals)[k / 2] = value;
        } else {
            triangle.points[k] = value;
        }
    }
    // What may follow the vectors, up to the triangle's "}".
    for (;;) {
        const PovToken token = lexer_.Next();
        switch (token.kind) {
            case PovTokenKind::End:
            case PovTokenKind::Unterminated:
                return Read::Ok;  // its vectors were all read
            case PovTokenKind::Punct:
                if (token.IsPunct('}')) return Read::Ok;
                if (token.IsPunct('{') && !SkipRestOfBlock()) return Read::Ok;
                break;
            case PovTokenKind::Word:
                if (token.text == "uv_vectors") {
                    if (!ReadUvs(triangle)) return leaveOut();
                } else if (token.text == "texture") {
                    std::string_view name;
                    if (ReadTextureName(name, token)) {
                        triangle.textureCount = 1;
                        triangle.textures[0] = name;
                    }
                } else if (token.text == "texture_list") {
                    if (!TakePunct('{')) break;
                    std::string_view names[3];
                    bool read = true;
                    for (int k = 0; k < 3 && read; ++k) {
                        if (k > 0) (void)TakePunct(',');
                        const PovLexer::Mark mark = lexer_.Save();
                        const PovToken word = lexer_.Next();
                        read = word.kind == PovTokenKind::Word;
                        if (read) {
                            names[k] = word.text;
                        } else {
                            lexer_.Restore(mark);
                        }
                    }
                    if (read && TakePunct('}')) {
                        triangle.textureCount = 3;
                        for (int k = 0; k < 3; ++k) triangle.textures[k] = names[k];
                    } else if (!SkipRestOfBlock()) {
                        return Read::Ok;
                    }
                }
                break;
            default:
                break;
        }
    }
}

void WholeScanner::SettleQuick() {
    quick_.Settle(scan_);
    CheckFastArea();
}

// The last fast triangle's area, now that its texts have their ids: one of zero area is
// noted for removal when its row is finished.
void WholeScanner::CheckFastArea() {
    if (part_ && !part_->settles) {
        part_->settles = true;
        part_->zeroBefore = scan_.zeroArea.count;
    }
    if (fastRow_ < 0) return;
    const auto r = static_cast<std::size_t>(fastRow_);
    const CornerRow* c = &scan_.corners[r];
    const VectorPool& pool = scan_.pool;
    if (fastTaken_ ? fastTakenZero_
                   : ZeroArea(pool.Values(c[0].vertex), pool.Values(c[1].vertex),
                              pool.Values(c[2].vertex))) {
        fastTally_->dropped.push_back(fastRow_);
        NoteZeroArea(fastLine_);
    }
    fastRow_ = -1;
}

void WholeScanner::NoteZeroArea(std::int64_t line) {
    if (part_ && part_->settles && scan_.zeroArea.count == part_->zeroBefore)
        part_->zeroAfterLine = line;
    if (scan_.zeroArea.count++ == 0) scan_.zeroArea.firstLine = line;
}

bool WholeScanner::TriangleBraces(std::string_view& stretch) const {
    const char* s = text_.data();
    const std::size_t n = text_.size();
    std::size_t i = lexer_.Offset();
    while (i < n && IsBlankChar(s[i])) ++i;
    if (i >= n || s[i] != '{') return false;
    const std::size_t begin = ++i;
    const auto* close = static_cast<const char*>(std::memchr(s + begin, '}', n - begin));
    if (!close) return false;
    stretch = {s + begin, static_cast<std::size_t>(close - (s + begin))};
    return true;
}

bool WholeScanner::FastTriangle(RowTally& tally) {
    // The keyword has just been read: "{" on the same line, then the six vectors up to the
    // first "}", nothing else on the way (line ends only between the vectors).
    const char* s = text_.data();
    const std::size_t n = text_.size();
    std::string_view stretch;
    if (!TriangleBraces(stretch)) return false;
    std::size_t i = static_cast<std::size_t>(stretch.data() + stretch.size() - s);  // its "}"
    const std::size_t begin = static_cast<std::size_t>(stretch.data() - s);
    const char* const close = s + i;

    // The quick reader checks the strict form itself as it reads (plain decimals, blanks and
    // tabs, the commas), so that the usual triangle's bytes are looked at once. Other numbers
    // of the lexer's form (an exponent, more digits than the fast path keeps) and other
    // blanks are checked here first and read by the general quick reading.
    quick_.BeginTriangle();
    int lineEnds = 0;  // inside the braces (only the plain form has them)
    if (!quick_.ReadPlainTriangle(stretch, initialise_, scan_)) {
        if (PlainTriangleEnd(s + begin, s + n) != close) return false;
        const Bounds vertexBounds = scan_.vertices;
        const Bounds normalBounds = scan_.normals;
        std::size_t pos = 0;
        std::size_t end = 0;
        std::uint32_t ids[6];
        const int read = quick_.ReadTriangle(stretch, pos, end, initialise_, scan_, ids);
        CheckFastArea();  // the triangle before has its ids now
        if (read < 6) {
            // A number the quick reader does not take: the general way reads the triangle
            // again.
            scan_.vertices = vertexBounds;
            scan_.normals = normalBounds;
            quick_.ForgetTriangle();
            return false;
        }
    } else {
        CheckFastArea();  // the triangle before has its ids now
        lineEnds = quick_.LineEnds();
    }
    const std::size_t before = scan_.corners.size() - 3;
    if (!scan_.cornerTextures.empty()) scan_.cornerTextures.resize(before + 3, -1);
    if (!scan_.cornerUvs.empty()) scan_.cornerUvs.resize(before + 3, -1);
    fastRow_ = static_cast<std::int64_t>(before);
    fastTaken_ = false;
    fastLine_ = lexer_.Line();
    fastTally_ = &tally;
    initialise_ = false;
    ++tally.faces;
    PovLexState state = lexer_.State();
    state.line += lineEnds;
    lexer_.Restore({i + 1, state});
    return true;
}

bool WholeScanner::FastFlatTriangle(std::int64_t line, RowTally& tally) {
    // The keyword has just been read: "{" on the same line, then the three vectors in the
    // strict plain form up to the first "}", nothing else on the way. Their numbers are the
    // lexer's (ComponentValue of a plain decimal is its correctly rounded value), so the
    // triangle is what ParseTriangle reads, and the rest is Commit's, step for step.
    std::string_view stretch;
    if (!TriangleBraces(stretch)) return false;
    const auto end = static_cast<std::size_t>(stretch.data() + stretch.size() - text_.data());
    QuickVectorReader::FlatTriangle t;
    if (!QuickVectorReader::ReadFlatTriangle(stretch, t)) return false;
    PovLexState state = lexer_.State();
    state.line += t.lineEnds;
    lexer_.Restore({end + 1, state});

    const Vec3* p = t.points;
    if (ZeroArea(p[0], p[1], p[2])) {
        NoteZeroArea(line);
        return true;
    }
    SettleQuick();  // earlier texts take their ids first: ids follow the order of the file
    std::uint32_t vertices[3];
    quick_.InternFlatVertices(stretch, t, initialise_, scan_, vertices);
    const Vec3 normal = FaceNormal(p[0], p[1], p[2]);
    WidenBounds(scan_.normals, normal, initialise_);
    const std::uint32_t normalId = scan_.pool.InternCanonical(normal);
    const CornerRow rows[3] = {
        {vertices[0], normalId}, {vertices[1], normalId}, {vertices[2], normalId}};
    const std::size_t before = scan_.corners.size();
    scan_.corners.append(rows, 3);
    if (!scan_.cornerTextures.empty()) scan_.cornerTextures.resize(before + 3, -1);
    if (!scan_.cornerUvs.empty()) scan_.cornerUvs.resize(before + 3, -1);
    initialise_ = false;
    ++tally.flat;
    ++tally.faces;
    return true;
}

void WholeScanner::AddTextures(const Triangle& triangle, std::size_t before) {
    if (triangle.textureCount == 0) {
        if (!scan_.cornerTextures.empty()) scan_.cornerTextures.resize(before + 3, -1);
        return;
    }
    if (scan_.cornerTextures.size() < before) scan_.cornerTextures.resize(before, -1);
    for (int k = 0; k < 3; ++k) {
        const std::string_view name = triangle.textures[triangle.textureCount == 3 ? k : 0];
        auto [it, added] = textureIndex_.try_emplace(
            std::string(name), static_cast<std::int32_t>(scan_.textureNames.size()));
        if (added) scan_.textureNames.emplace_back(name);
        scan_.cornerTextures.push_back(it->second);
    }
}

void WholeScanner::AddUvs(const Triangle& triangle, std::size_t before) {
    if (!triangle.hasUv) {
        if (!scan_.cornerUvs.empty()) scan_.cornerUvs.resize(before + 3, -1);
        return;
    }
    if (scan_.cornerUvs.size() < before) scan_.cornerUvs.resize(before, -1);
    for (int k = 0; k < 3; ++k) {
        std::string text = UvText(triangle.uv[k][0], triangle.uv[k][1]);
        auto [it, added] =
            uvIndex_.try_emplace(text, static_cast<std::int32_t>(scan_.uvTexts.size()));
        if (added) scan_.uvTexts.push_back(std::move(text));
        scan_.cornerUvs.push_back(it->second);
    }
}

void WholeScanner::Commit(const Triangle& triangle, RowTally& tally) {
    const Vec3* p = triangle.points;
    if (ZeroArea(p[0], p[1], p[2])) {
        NoteZeroArea(triangle.line);
        return;
    }
    SettleQuick();  // earlier texts take their ids first: ids follow the order of the file
    char text[kMaxVectorText];
    const auto intern = [&](const Vec3& v, Bounds& bounds, bool first) {
        WidenBounds(bounds, v, first);
        return scan_.pool.Intern(std::string_view(text, WriteVectorText(v, text)));
    };
    CornerRow rows[3];
    if (triangle.smooth) {
        for (int k = 0; k < 3; ++k) {
            rows[k].vertex = intern(p[k], scan_.vertices, initialise_ && k == 0);
            rows[k].normal = intern(triangle.normals[k], scan_.normals, initialise_ && k == 0);
        }
    } else {
        for (int k = 0; k < 3; ++k)
            rows[k].vertex = intern(p[k], scan_.vertices, initialise_ && k == 0);
        const std::uint32_t normal =
            intern(FaceNormal(p[0], p[1], p[2]), scan_.normals, initialise_);
        for (CornerRow& row : rows) row.normal = normal;
        ++tally.flat;
    }
    const std::size_t before = scan_.corners.size();
    scan_.corners.append(rows, 3);
    AddTextures(triangle, before);
    AddUvs(triangle, before);
    initialise_ = false;
    ++tally.faces;
}

bool WholeScanner::ReadTriangle(bool smooth, std::int64_t line, RowTally& tally) {
    if (smooth ? FastTriangle(tally) : FastFlatTriangle(line, tally)) return true;
    Triangle triangle;
    switch (ParseTriangle(smooth, line, triangle)) {
        case Read::Ok:
            Commit(triangle, tally);
            return true;
        case Read::LeftOut:
            if (scan_.leftOut.count++ == 0) scan_.leftOut.firstLine = line;
            return true;
        case Read::FileEnded:
            break;
    }
    return false;
}

// Settles the row's last texts and takes out its fast triangles of zero area.
void WholeScanner::FinishRow(RowTally& tally) {
    SettleQuick();
    if (tally.dropped.empty()) return;
    MarkTakenRows();  // the rows move
    const auto compact = [&](auto& table) {
        if (table.empty()) return;
        std::size_t out = static_cast<std::size_t>(tally.dropped.front());
        std::size_t next = 0;
        for (std::size_t r = out; r < table.size(); r += 3) {
            if (next < tally.dropped.size() && static_cast<std::size_t>(tally.dropped[next]) == r) {
                ++next;
                continue;
            }
            for (std::size_t k = 0; k < 3; ++k) table[out + k] = table[r + k];
            out += 3;
        }
        table.resize(out);
    };
    compact(scan_.corners);
    compact(scan_.cornerTextures);
    compact(scan_.cornerUvs);
    tally.faces -= static_cast<std::int64_t>(tally.dropped.size());
    tally.dropped.clear();
}

// ---- chunks read ahead --------------------------------------------------------------------

void WholeScanner::ReadChunk(Chunk& chunk, const std::atomic<bool>& stop,
                             std::atomic<std::size_t>& tableSlots, std::size_t partBytes) {
    initialise_ = false;
    // Room for the rows and texts of a chunk of the usual kinds at once (untouched room costs
    // no memory), so that its tables are not moved again and again as they grow.
    const std::size_t bytes = chunk.end - chunk.start;
    scan_.corners.reserve(bytes / 32);
    scan_.pool.Reserve(bytes / 32);
    scan_.pool.ReserveTable(tableSlots.load(std::memory_order_relaxed));
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // The chunk's pages are read in and handed back in small stretches as it goes (behind it
    // only those wholly its own), so that few of them are in memory at once.
    constexpr std::size_t kStretch = 256 << 10;
    PageWindow pages{chunk.start / page * page, (chunk.start + page - 1) / page * page};
    const std::size_t last = std::min(text_.size(), (chunk.end + page - 1) / page * page);
    const auto followReading = [&](std::size_t at) {
        if (mapped_) pages.Follow(text_, at, last, kStretch);
    };
    const std::size_t mostParts = 1 + bytes / std::max<std::size_t>(1, partBytes);
    bool stopped = false;
    for (std::size_t start = chunk.start; start < chunk.end && !stopped;) {
        ChunkPart& part = chunk.parts.emplace_back();
        part_ = &part;
        part.start = start;
        part.rowsBegin = scan_.corners.size();
        // Bounds that any number widens, so that they join the file's bounds as the sequential
        // reading would have widened those (a part is never the file's first triangle).
        constexpr double kInf = std::numeric_limits<double>::infinity();
        scan_.vertices = scan_.normals = {{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};
        scan_.leftOut = {};
        scan_.zeroArea = {};
        fastRow_ = -1;
        lexer_.Restore({start, PovLexState{}});
        followReading(start);
        RowTally tally;
        for (std::uint32_t step = 1;; ++step) {
            if (step % 64 == 0) {
                chunk.reached.store(lexer_.Offset(), std::memory_order_relaxed);
                if (stop.load(std::memory_order_relaxed) ||
                    chunk.unwanted.load(std::memory_order_relaxed)) {
                    stopped = true;
                    break;
                }
                followReading(lexer_.Offset());
            }
            const PovLexer::Mark mark = lexer_.Save();
            const PovToken token = lexer_.Next();
            const bool stops =
                token.kind == PovTokenKind::End || token.kind == PovTokenKind::Unterminated ||
                token.kind == PovTokenKind::Directive || token.IsPunct('}') ||
                static_cast<std::size_t>(token.text.data() - text_.data()) >= chunk.end;
            if (stops) {
                lexer_.Restore(mark);
                break;
            }
            // What a mesh body's reading passes over, it passes over; a word other than a
            // triangle's keyword is left to the file's reading.
            if (token.kind != PovTokenKind::Word) continue;
            const bool smooth = token.text == "smooth_triangle";
            if ((!smooth && token.text != "triangle") || !ReadTriangle(smooth, token.line, tally)) {
                lexer_.Restore(mark);
                break;
            }
        }
        quick_.Settle(scan_);  // the ids; the last fast triangle's area is checked by the taker
        part.stop = lexer_.Offset();
        part.stopState = lexer_.State();
        part.rowsEnd = scan_.corners.size();
        part.textsEnd = scan_.pool.Size();
        part.textureNamesEnd = scan_.textureNames.size();
        part.uvTextsEnd = scan_.uvTexts.size();
        part.vertices = scan_.vertices;
        part.normals = scan_.normals;
        part.leftOut = scan_.leftOut;
        part.zeroArea = scan_.zeroArea;
        part.faces = tally.faces;
        part.flat = tally.flat;
        part.dropped = std::move(tally.dropped);
        part.openRow = fastRow_;
        part.openLine = fastLine_;
        if (chunk.parts.size() >= mostParts) break;
        start = NextTriangleLine(text_, part.stop, chunk.end);
    }
    part_ = nullptr;
    const std::size_t slots = scan_.pool.TableSlots();
    for (std::size_t most = tableSlots.load(std::memory_order_relaxed);
         slots > most && !tableSlots.compare_exchange_weak(most, slots);) {
    }
    scan_.pool.DropTable();  // nothing is interned into it again: it waits to be joined
    chunk.reached.store(chunk.end, std::memory_order_relaxed);
    // The rest of its pages go back at once: the file's reading goes on after it.
    if (mapped_ && !chunk.parts.empty())
        pages.HandBack(text_, chunk.parts.back().stop / page * page);
}

std::size_t WholeScanner::NextTakeStart() const {
    const Chunk& chunk = chunks_->At(nextChunk_);
    return nextPart_ == 0 ? chunk.start : chunk.parts[nextPart_].start;
}

void WholeScanner::ReleasePassedChunks() {
    while (nextChunk_ < chunks_->Count() && NextTakeStart() < lexer_.Offset()) PassChunk();
}

void WholeScanner::PassChunk() {
    chunks_->Release(nextChunk_++);
    nextPart_ = 0;
}

void WholeScanner::TakeChunks(RowTally& tally) {
    while (!cancelled_) {
        ReleasePassedChunks();
        if (nextChunk_ >= chunks_->Count()) return;
        Chunk& chunk = chunks_->At(nextChunk_);
        // The reading stands between two tokens of a mesh body; the part's tables are its
        // own reading's when only white space lies between here and the part's start (and
        // the file's first triangle, which sets the bounds, has been read).
        const std::size_t start = NextTakeStart();
        const char* s = text_.data();
        std::size_t at = lexer_.Offset();
        std::int64_t line = lexer_.Line();
        if (initialise_ || start >= text_.size()) return;
        while (at < start) {
            const char c = s[at];
            if (c == '\n') {
                ++line;
            } else if (c == '\r') {
                ++line;
                if (at + 1 < start && s[at + 1] == '\n') ++at;
            } else if (!IsBlankChar(c)) {
                return;
            }
            ++at;
        }
        if (nextPart_ == 0) {
            const bool ready = chunks_->WaitFor(nextChunk_, [this] {
                if (AskCancel()) return true;
                ShowDone();
                return false;
            });
            if (!ready) return;
            if (chunk.parts.empty()) {  // not read (the threads stopped): the reading reads it
                PassChunk();
                continue;
            }
        } else {
            // The reading met texts of its own since the part before (those still waiting
            // for their ids counted): the chunk's texts would no longer follow each other
            // among all texts. It reads on by itself.
            quick_.Settle(scan_);
            if (scan_.pool.Size() != takenRuns_.back().poolBreak) {
                PassChunk();
                continue;
            }
        }
        Adopt(chunk, nextPart_, tally, line);
        if (++nextPart_ == chunk.parts.size()) PassChunk();
        Progress();
    }
}

// Joins a part's column of indices into the file's names (textures or uv texts): the names
// its chunk met first in it, names[map.size(), namesEnd), are added to the file's in order
// where new to them (`map` takes each chunk name's index in the file's), and the part's rows,
// rows[begin, begin + count) where the chunk's column reaches, follow the file's rows.
template <class Index>
void JoinIndexColumn(const std::vector<std::string>& names, std::size_t namesEnd,
                     std::vector<std::int32_t>& map, const PodVector<std::int32_t>& rows,
                     std::size_t begin, Index& index, std::vector<std::string>& fileNames,
                     PodVector<std::int32_t>& fileRows, std::size_t before, std::size_t count) {
    for (std::size_t k = map.size(); k < namesEnd; ++k) {
        auto [it, added] = index.try_emplace(names[k], static_cast<std::int32_t>(fileNames.size()));
        if (added) fileNames.push_back(names[k]);
        map.push_back(it->second);
    }
    std::size_t end = std::min(rows.size(), begin + count);
    // Rows of the chunk's column that hold no index (filled in for a later part's) do not
    // start the file's column: it is empty while no triangle has a texture or uv.
    if (end > begin && fileRows.empty() &&
        std::all_of(rows.begin() + begin, rows.begin() + end,
                    [](std::int32_t row) { return row < 0; }))
        end = begin;
    if (end <= begin) {
        if (!fileRows.empty()) fileRows.resize(before + count, -1);
        return;
    }
    fileRows.resize(before, -1);
    for (std::size_t r = begin; r < end; ++r)
        fileRows.push_back(rows[r] < 0 ? -1 : map[static_cast<std::size_t>(rows[r])]);
    fileRows.resize(before + count, -1);
}

void WholeScanner::Adopt(Chunk& chunk, std::size_t index, RowTally& tally, std::int64_t startLine) {
    const auto fileLine = [&](std::int64_t line) { return startLine + line - 1; };
    const ChunkPart& part = chunk.parts[index];
    const ScanResult& tables = chunk.scan;
    quick_.Settle(scan_);  // the texts read before take their ids first

    // The chunk's texts stand after the pool's so far (its parts' texts follow each other:
    // the pool is the same as when its first part was taken); their ids come when the
    // reading ends.
    if (index == 0) {
        chunk.place = static_cast<std::uint32_t>(scan_.pool.Size() + takenTexts_);
        chunk.corners = std::make_shared<PodVector<CornerRow>>(std::move(chunk.scan.corners));
        chunk.pool = takenPools_.size();
        takenPools_.push_back(std::move(chunk.scan.pool));
    }
    const std::size_t before = scan_.corners.size();
    const std::size_t count = part.rowsEnd - part.rowsBegin;
    if (before + count > scan_.corners.capacity())  // grown by half, not row by row
        scan_.corners.reserve(std::max(before + count, scan_.corners.capacity() * 3 / 2));
    scan_.corners.resize_for_overwrite(before + count);  // written once the texts are joined
    JoinIndexColumn(tables.textureNames, part.textureNamesEnd, chunk.textureMap,
                    tables.cornerTextures, part.rowsBegin, textureIndex_, scan_.textureNames,
                    scan_.cornerTextures, before, count);
    JoinIndexColumn(tables.uvTexts, part.uvTextsEnd, chunk.uvMap, tables.cornerUvs, part.rowsBegin,
                    uvIndex_, scan_.uvTexts, scan_.cornerUvs, before, count);

    const auto join = [](Bounds& bounds, const Bounds& more) {
        if (more.min.x < bounds.min.x) bounds.min.x = more.min.x;
        if (more.min.y < bounds.min.y) bounds.min.y = more.min.y;
        if (more.min.z < bounds.min.z) bounds.min.z = more.min.z;
        if (more.max.x > bounds.max.x) bounds.max.x = more.max.x;
        if (more.max.y > bounds.max.y) bounds.max.y = more.max.y;
        if (more.max.z > bounds.max.z) bounds.max.z = more.max.z;
    };
    join(scan_.vertices, part.vertices);
    join(scan_.normals, part.normals);

    if (part.leftOut.count > 0) {
        if (scan_.leftOut.count == 0) scan_.leftOut.firstLine = fileLine(part.leftOut.firstLine);
        scan_.leftOut.count += part.leftOut.count;
    }
    const auto addZeroArea = [&](std::int64_t n, std::int64_t line) {
        if (n <= 0) return;
        if (scan_.zeroArea.count == 0) scan_.zeroArea.firstLine = fileLine(line);
        scan_.zeroArea.count += n;
    };
    if (part.settles) {
        addZeroArea(part.zeroBefore, part.zeroArea.firstLine);
        CheckFastArea();  // where the sequential reading checks its open fast triangle
        addZeroArea(part.zeroArea.count - part.zeroBefore, part.zeroAfterLine);
    } else {
        addZeroArea(part.zeroArea.count, part.zeroArea.firstLine);
    }

    tally.faces += part.faces;
    tally.flat += part.flat;
    const auto row = [&](std::int64_t r) {
        return static_cast<std::int64_t>(before) + r - static_cast<std::int64_t>(part.rowsBegin);
    };
    for (const std::int64_t dropped : part.dropped) tally.dropped.push_back(row(dropped));
    const VectorPool& pool = takenPools_[chunk.pool];
    if (part.openRow >= 0) {
        fastRow_ = row(part.openRow);
        fastLine_ = fileLine(part.openLine);
        fastTally_ = &tally;
        fastTaken_ = true;
        const CornerRow* c = chunk.corners->data() + part.openRow;
        fastTakenZero_ =
            ZeroArea(pool.Values(c[0].vertex), pool.Values(c[1].vertex), pool.Values(c[2].vertex));
    }
    const std::size_t textsBegin = index == 0 ? 0 : chunk.parts[index - 1].textsEnd;
    takenRuns_.push_back({static_cast<std::uint32_t>(scan_.pool.Size()), chunk.pool,
                          static_cast<std::uint32_t>(textsBegin),
                          static_cast<std::uint32_t>(part.textsEnd - textsBegin)});
    takenTexts_ += part.textsEnd - textsBegin;
    takenRows_.push_back({before, chunk.place, chunk.corners, part.rowsBegin, count});
    PovLexState state = part.stopState;
    state.line = fileLine(state.line);
    lexer_.Restore({part.stop, state});
}

void WholeScanner::MarkTakenRows() {
    for (TakenRows& taken : takenRows_) {
        CornerRow* out = scan_.corners.data() + taken.at;
        const CornerRow* rows = taken.Rows();
        for (std::size_t k = 0; k < taken.count; ++k) {
            out[k] = {kTakenText | (taken.place + rows[k].vertex),
                      kTakenText | (taken.place + rows[k].normal)};
        }
    }
    takenRows_.clear();
}

void WholeScanner::JoinTakenTexts() {
    // The texts in the order the file gives them: the pool's up to each taken chunk's, then
    // the chunk's; interned in that order they give the sequential reading's ids.
    std::vector<VectorPool::Run> runs;
    std::uint32_t from = 0;
    for (const TakenRun& taken : takenRuns_) {
        runs.push_back({&scan_.pool, from, taken.poolBreak - from});
        runs.push_back({&takenPools_[taken.pool], taken.first, taken.count});
        from = taken.poolBreak;
    }
    runs.push_back({&scan_.pool, from, static_cast<std::uint32_t>(scan_.pool.Size()) - from});
    const std::size_t ownTexts = scan_.pool.Size();
    VectorPool joined;
    PodVector<std::uint32_t> ids;
    VectorPool::Join(runs, threads_, joined, ids, true);  // the pools emptied as it goes
    std::vector<VectorPool>().swap(takenPools_);
    // The pool's own ids by their place among all texts.
    PodVector<std::uint32_t> own;
    own.resize_for_overwrite(ownTexts);
    std::size_t place = 0;
    for (const VectorPool::Run& run : runs) {
        if (run.pool == &scan_.pool)
            for (std::uint32_t k = 0; k < run.count; ++k) own[run.first + k] = ids[place + k];
        place += run.count;
    }
    // The rows in pieces: a taken chunk's rows from its own table, the others (the file's
    // reading's own, and taken rows marked already) where they stand.
    struct Piece {
        std::size_t from;
        std::size_t to;
        TakenRows* taken;
    };
    std::vector<Piece> pieces;
    constexpr std::size_t kPiece = 1 << 16;
    const auto addRows = [&](std::size_t begin, std::size_t end) {
        for (; begin < end; begin += kPiece)
            pieces.push_back({begin, std::min(end, begin + kPiece), nullptr});
    };
    std::size_t at = 0;
    for (TakenRows& taken : takenRows_) {
        addRows(at, taken.at);
        pieces.push_back({taken.at, taken.at + taken.count, &taken});
        at = taken.at + taken.count;
    }
    addRows(at, scan_.corners.size());
    std::atomic<std::size_t> nextPiece{0};
    RunOnThreads(threads_, [&](int) {
        const auto map = [&](std::uint32_t id) {
            return (id & kTakenText) ? ids[id & ~kTakenText] : own[id];
        };
        for (std::size_t k; (k = nextPiece++) < pieces.size();) {
            const Piece& piece = pieces[k];
            CornerRow* out = scan_.corners.data() + piece.from;
            if (piece.taken) {
                const CornerRow* in = piece.taken->Rows();
                const std::uint32_t* const chunkIds = ids.data() + piece.taken->place;
                for (std::size_t r = 0; r < piece.to - piece.from; ++r)
                    out[r] = {chunkIds[in[r].vertex], chunkIds[in[r].normal]};
                piece.taken->table.reset();
            } else {
                for (std::size_t r = 0; r < piece.to - piece.from; ++r)
                    out[r] = {map(out[r].vertex), map(out[r].normal)};
            }
        }
    });
    takenRows_.clear();
    scan_.pool = std::move(joined);
    takenRuns_.clear();
    takenTexts_ = 0;
}

// ---- statements after the triangles -------------------------------------------------------

bool WholeScanner::ReadTransformBlock(Transform& transform) {
    // After "transform {": literal modifiers, nested transform blocks and "inverse".
    transform = Transform{};
    bool inverse = false;
    for (;;) {
        const PovLexer::Mark mark = lexer_.Save();
        const PovToken token = lexer_.Next();
        if (token.IsPunct('}')) break;
        if (token.kind == PovTokenKind::End || token.kind == PovTokenKind::Unterminated)
            return false;
        if (token.IsWord("inverse")) {
            inverse = !inverse;
            continue;
        }
        const BodyItemKind kind =
            token.kind == PovTokenKind::Word ? StatementKind(token.text) : BodyItemKind::Other;
        if (kind == BodyItemKind::Other || kind == BodyItemKind::Texture ||
            kind == BodyItemKind::InsideVector) {
            // An identifier or anything else: not literal; the block is passed over.
            lexer_.Restore(mark);
            (void)SkipRestOfBlock();
            return false;
        }
        const BodyItem item = ReadStatement(token);
        if (!item.literal) {
            (void)SkipRestOfBlock();
            return false;
        }
        transform = transform.Then(ModifierOf(item));
    }
    if (inverse) transform = Inverse(transform);
    return true;
}

BodyItem WholeScanner::ReadStatement(const PovToken& keyword) {
    BodyItem item;
    item.kind = StatementKind(keyword.text);
    const char* start = keyword.text.data();
    const auto setVector = [&](const Vec3& v) {
        item.values[0] = v.x;
        item.values[1] = v.y;
        item.values[2] = v.z;
        item.literal = true;
    };
    switch (item.kind) {
        case BodyItemKind::Translate:
        case BodyItemKind::Rotate:
        case BodyItemKind::Scale:
        case BodyItemKind::InsideVector: {
            double v[3] = {0, 0, 0};
            double f = 0;
            const int count = ReadLiteralNumbers(v, 3);
            if (count >= 2) {
                setVector({v[0], v[1], v[2]});
            } else if (count == 0 && ReadLiteralFloat(f)) {
                setVector({f, f, f});
            } else {
                SkipExpression();
            }
            break;
        }
        case BodyItemKind::Matrix: {
            double v[12];
            if (ReadLiteralNumbers(v, 12) == 12) {
                std::copy(v, v + 12, item.values);
                item.literal = true;
            } else {
                SkipExpression();
            }
            break;
        }
        case BodyItemKind::Transform: {
            // Blocks nested deeper than any scene needs are not read as literal: their reading
            // would otherwise take as much stack as the file has levels.
            constexpr int kMostNested = 64;
            if (transformDepth_ >= kMostNested) {
                if (TakePunct('{')) (void)SkipRestOfBlock();
                break;
            }
            if (TakePunct('{')) {
                Transform t;
                ++transformDepth_;
                item.literal = ReadTransformBlock(t);
                --transformDepth_;
                if (item.literal) {
                    for (int r = 0; r < 4; ++r)
                        for (int c = 0; c < 3; ++c) item.values[r * 3 + c] = t.m[r][c];
                }
            } else {
                SkipExpression();  // a transform identifier
            }
            break;
        }
        case BodyItemKind::Texture:
        case BodyItemKind::Other: {
            if (TakePunct('{')) {
                (void)SkipRestOfBlock();
                break;
            }
            // A switch such as "hollow on", "hierarchy off", "no_shadow".
            const PovLexer::Mark mark = lexer_.Save();
            const PovToken value = lexer_.Next();
            if (!(value.kind == PovTokenKind::Number ||
                  (value.kind == PovTokenKind::Word && IsOnOffWord(value.text))))
                lexer_.Restore(mark);
            break;
        }
    }
    item.text.assign(start, static_cast<std::size_t>(Here() - start));
    return item;
}

// ---- meshes -------------------------------------------------------------------------------

void WholeScanner::ReadMesh(std::string declaredName) {
    MeshRow row = NewRow(std::move(declaredName));
    RowTally tally;
    tally.firstCorner = static_cast<std::int64_t>(scan_.corners.size());
    for (;;) {
        Progress();
        if (chunks_) TakeChunks(tally);
        const PovLexer::Mark mark = lexer_.Save();
        const PovToken token = lexer_.Next();
        if (token.kind == PovTokenKind::End || token.kind == PovTokenKind::Unterminated) {
            fileEnded_ = true;
            break;
        }
        if (token.IsPunct('}')) break;
        if (token.kind == PovTokenKind::Directive) {
            SkipDirective(token, row.evaluates);
            continue;
        }
        if (token.kind != PovTokenKind::Word) continue;
        if (token.text == "smooth_triangle" || token.text == "triangle") {
            if (!ReadTriangle(token.text == "smooth_triangle", token.line, tally)) {
                fileEnded_ = true;
                break;
            }
            continue;
        }
        if (token.text == "mesh" || token.text == "mesh2" || token.text == "union") {
            // The body was not closed: the next object starts here.
            lexer_.Restore(mark);
            break;
        }
        if (IsReservedWord(token.text)) {
            row.tail.push_back(ReadStatement(token));
            continue;
        }
        // An identifier: a macro call adds what POV-Ray evaluates.
        if (TakePunct('(')) {
            row.evaluates = true;
            (void)SkipParens('(', ')');
        }
    }
    FinishRow(tally);
    row.faceCount = tally.faces;
    row.flatFaces = tally.flat;
    row.firstCorner = tally.firstCorner;
    scan_.meshes.push_back(std::move(row));
}

// ---- unions -------------------------------------------------------------------------------

// An object member "object { triangle {...} texture { NAME } modifiers }", its "{" read.
void WholeScanner::AddMember(Triangle& triangle, const Transform& transform,
                             std::string_view texture, std::vector<Triangle>* into,
                             RowTally* tally) {
    // A member takes its object's (or union's) modifiers, and its texture where it has none
    // of its own; an outer union takes it in turn, the top one commits it.
    triangle.Apply(transform);
    if (triangle.textureCount == 0 && !texture.empty()) {
        triangle.textureCount = 1;
        triangle.textures[0] = texture;
    }
    if (into) {
        into->push_back(triangle);
    } else {
        Commit(triangle, *tally);
    }
}

WholeScanner::Body WholeScanner::ReadObjectMember(bool dry, std::vector<Triangle>* into,
                                                  RowTally* tally, int& triangles,
                                                  bool& evaluates) {
    const PovToken keyword = lexer_.Next();
    if (!(keyword.IsWord("triangle") || keyword.IsWord("smooth_triangle"))) return Body::Refused;
    Triangle triangle;
    const Read read = ParseTriangle(keyword.IsWord("smooth_triangle"), keyword.line, triangle);
    if (read == Read::FileEnded) return Body::FileEnded;
    ++triangles;
    Transform transform;
    bool literal = read == Read::Ok;
    std::string_view texture;
    for (;;) {
        const PovToken token = lexer_.Next();
        if (token.IsPunct('}')) break;
        if (token.kind == PovTokenKind::End || token.kind == PovTokenKind::Unterminated)
            return Body::FileEnded;
        if (token.kind == PovTokenKind::Directive) {
            SkipDirective(token, evaluates);
            continue;
        }
        if (token.IsWord("texture")) {
            if (!ReadTextureName(texture, token)) return Body::Refused;
            continue;
        }
        if (token.kind != PovTokenKind::Word) return Body::Refused;
        const BodyItemKind kind = StatementKind(token.text);
        if (kind == BodyItemKind::Other || kind == BodyItemKind::InsideVector) return Body::Refused;
        const BodyItem item = ReadStatement(token);
        if (!item.literal) literal = false;
        transform = transform.Then(ModifierOf(item));
    }
    if (dry) return Body::Closed;
    if (!literal) {
        if (scan_.leftOut.count++ == 0) scan_.leftOut.firstLine = keyword.line;
        return Body::Closed;
    }
    AddMember(triangle, transform, texture, into, tally);
    return Body::Closed;
}

// The members of a union, its "{" read. The top union (level 0) commits its triangles into
// its row and keeps its own statements in the row's tail; a nested one gathers its members
// `into` its parent's list with its own texture and modifiers applied. `dry` reads only to
// tell whether the union holds nothing but triangles.
WholeScanner::Body WholeScanner::ReadUnionBody(bool dry, int level, MeshRow* row, RowTally* tally,
                                               std::vector<Triangle>* into, int& triangles) {
    std::vector<Triangle> nested;
    std::vector<Triangle>* members = level == 0 ? nullptr : &nested;
    bool evaluates = false;
    bool inTail = false;
    Transform transform;
    bool literal = true;
    std::string_view texture;
    Body end = Body::Closed;
    for (;;) {
        if (level == 0) Progress();
        const PovToken token = lexer_.Next();
        if (token.kind == PovTokenKind::End || token.kind == PovTokenKind::Unterminated) {
            end = Body::FileEnded;
            break;
        }
        if (token.IsPunct('}')) break;
        if (token.kind == PovTokenKind::Directive) {
            SkipDirective(token, evaluates);
            continue;
        }
        if (token.kind != PovTokenKind::Word) continue;
        const bool smooth = token.text == "smooth_triangle";
        if (!inTail && (smooth || token.text == "triangle")) {
            ++triangles;
            if (dry) {
                Triangle ignored;
                if (ParseTriangle(smooth, token.line, ignored) == Read::FileEnded) {
                    end = Body::FileEnded;
                    break;
                }
            } else if (members) {
                Triangle triangle;
                const Read read = ParseTriangle(smooth, token.line, triangle);
                if (read == Read::FileEnded) {
                    end = Body::FileEnded;
                    break;
                }
                if (read == Read::Ok) {
                    members->push_back(triangle);
                } else if (scan_.leftOut.count++ == 0) {
                    scan_.leftOut.firstLine = token.line;
                }
            } else if (!ReadTriangle(smooth, token.line, *tally)) {
                end = Body::FileEnded;
                break;
            }
            continue;
        }
        if (!inTail && (token.text == "object" || token.text == "union")) {
            // Unions nested deeper than any scene needs are no entry: their reading would
            // otherwise take as much stack as the file has levels.
            constexpr int kMostNested = 64;
            if (token.text == "union" && level + 1 >= kMostNested) return Body::Refused;
            if (!TakePunct('{')) return Body::Refused;
            const Body member =
                token.text == "object"
                    ? ReadObjectMember(dry, members, tally, triangles, evaluates)
                    : ReadUnionBody(dry, level + 1, nullptr, tally, members, triangles);
            if (member == Body::Refused) return Body::Refused;
            if (member == Body::FileEnded) {
                end = Body::FileEnded;
                break;
            }
            continue;
        }
        if (!IsReservedWord(token.text)) {
            if (Peek().IsPunct('(')) {
                evaluates = true;  // a macro call: what it adds is not read
                (void)TakePunct('(');
                (void)SkipParens('(', ')');
                continue;
            }
            return Body::Refused;  // an object identifier, or anything POV-Ray would refuse
        }
        const BodyItemKind kind = StatementKind(token.text);
        if (kind == BodyItemKind::Other && Peek().IsPunct('{') && token.text != "interior" &&
            token.text != "interior_texture" && token.text != "material" &&
            token.text != "bounded_by" && token.text != "clipped_by" && token.text != "photons" &&
            token.text != "radiosity" && token.text != "pigment" && token.text != "normal" &&
            token.text != "finish")
            return Body::Refused;  // another object: a sphere, a mesh, a box...
        inTail = true;
        if (level == 0) {
            BodyItem item = ReadStatement(token);
            if (row) row->tail.push_back(std::move(item));
            continue;
        }
        // A nested union's own statements: a texture and literal modifiers.
        if (kind == BodyItemKind::Texture) {
            if (!ReadTextureName(texture, token)) return Body::Refused;
            continue;
        }
        if (kind == BodyItemKind::Other || kind == BodyItemKind::InsideVector) return Body::Refused;
        const BodyItem item = ReadStatement(token);
        if (!item.literal) literal = false;
        transform = transform.Then(ModifierOf(item));
    }
    if (row && evaluates) row->evaluates = true;
    if (dry || level == 0) return end;
    for (Triangle& triangle : nested) {
        if (!literal) {
            if (scan_.leftOut.count++ == 0) scan_.leftOut.firstLine = triangle.line;
            continue;
        }
        AddMember(triangle, transform, texture, into, tally);
    }
    return end;
}

void WholeScanner::TryUnion(std::string declaredName) {
    // Read once to see that every member is a triangle, then again for the tables.
    const PovLexer::Mark start = lexer_.Save();
    int triangles = 0;
    const Body checked = ReadUnionBody(true, 0, nullptr, nullptr, nullptr, triangles);
    lexer_.Restore(start);
    if (checked == Body::Refused || triangles == 0) return;  // its members are read as any text

    MeshRow row = NewRow(std::move(declaredName));
    row.kind = MeshKind::Union;
    RowTally tally;
    tally.firstCorner = static_cast<std::int64_t>(scan_.corners.size());
    triangles = 0;
    if (ReadUnionBody(false, 0, &row, &tally, nullptr, triangles) == Body::FileEnded)
        fileEnded_ = true;
    FinishRow(tally);
    row.faceCount = tally.faces;
    row.flatFaces = tally.flat;
    row.firstCorner = tally.firstCorner;
    scan_.meshes.push_back(std::move(row));
}

// ---- the file -----------------------------------------------------------------------------

void WholeScanner::Run() {
    // "#declare NAME =" or "#local NAME =" just before: the name of the object that follows.
    int declareStep = 0;  // 1: after the directive, 2: after NAME, 3: after "="
    std::string_view declared;
    while (!fileEnded_) {
        Progress();
        const PovToken token = lexer_.Next();
        if (token.kind == PovTokenKind::End) break;
        const int step = declareStep;
        declareStep = 0;
        switch (token.kind) {
            case PovTokenKind::Directive: {
                const std::string_view name = token.DirectiveName();
                if (name == "declare" || name == "local") declareStep = 1;
                break;
            }
            case PovTokenKind::Punct:
                if (step == 2 && token.IsPunct('=')) declareStep = 3;
                break;
            case PovTokenKind::Word: {
                if (step == 1) {
                    declared = token.text;
                    declareStep = 2;
                    break;
                }
                const std::string name = step == 3 ? std::string(declared) : std::string();
                if (token.text == "mesh") {
                    if (TakePunct('{')) ReadMesh(name);
                } else if (token.text == "mesh2") {
                    if (TakePunct('{') && !SkipRestOfBlock()) fileEnded_ = true;
                } else if (token.text == "union") {
                    if (TakePunct('{')) TryUnion(name);
                }
                break;
            }
            default:
                break;
        }
    }
    if (!takenPools_.empty() && !cancelled_) JoinTakenTexts();
    ShowProgress();
}

// Fails only when the user stopped the scan; the scan is then emptied.
// `fd` is the file that `text` maps (-1 for a text in memory), kept open for the scan.
Status ScanText(std::string_view text, const std::string& name, ScanResult& scan,
                Controls& controls, const ScanThreads& options, int fd = -1) {
    const bool mapped = fd >= 0;
    WholeScanner scanner(text, name, scan, controls, mapped);
    const int threads = ThreadsToUse(options.threads);
    std::size_t bytes = options.chunkBytes;
    if (bytes == 0) {
        // Chunks of a few megabytes, at least eight per thread in a file of some size.
        constexpr std::size_t kLeast = 512 << 10;
        constexpr std::size_t kMost = 4 << 20;
        bytes = std::clamp(text.size() / (8 * static_cast<std::size_t>(threads)), kLeast, kMost);
    }
    std::unique_ptr<ChunkReading> chunks;
    if (threads > 1 && text.size() > bytes) {
        std::vector<std::unique_ptr<Chunk>> cut =
            CutIntoChunks(text, bytes, options.seekTriangles, fd);
        chunks = std::make_unique<ChunkReading>(text, name, controls, mapped, std::move(cut),
                                                threads, options.partBytes);
        scanner.UseChunks(chunks.get(), threads);
        // Room for the corner rows of a file of the usual kinds (untouched room costs no
        // memory), so that the rows of the chunks are not copied again and again as they come.
        scan.corners.reserve(text.size() / 32);
        scan.corners.AdviseLargePages();
    }
    scanner.Run();
    chunks.reset();  // every thread joined
    controls.SetProgress(0);
    if (scanner.Cancelled()) {
        ClearScan(scan);
        return Status::Cancelled();
    }
    // Nothing is looked up in the pool until a conversion bakes a moved mesh, which makes
    // the table again: until then it would only take memory.
    scan.pool.DropTable();
    if (!scan.meshes.empty()) DeriveViewValues(scan);
    return Status::Success();
}

// The last part of a path: the file's name.
std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Status ScanWholeMeshes(const std::string& path, ScanResult& scan, Controls& controls,
                       const ScanThreads& threads) {
    ClearScan(scan);
    const auto fail = [&](Status status) {
        controls.SetProgress(0);
        return status;
    };
    // Opened without blocking, so that a FIFO or device is refused rather than waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(Status::FromErrno(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(Status::FromErrno(err));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(Status::Failure("Not a regular file"));
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size == 0) {
        ::close(fd);
        return ScanText({}, BaseName(path), scan, controls, threads);
    }
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
        const int mapError = errno;
        ::close(fd);
        return fail(Status::FromErrno(mapError));
    }
    (void)::madvise(map, size, MADV_SEQUENTIAL);
    const Status scanned = ScanText(std::string_view(static_cast<const char*>(map), size),
                                    BaseName(path), scan, controls, threads, fd);
    ::munmap(map, size);
    ::close(fd);
    return scanned;
}

void ScanWholeMeshesInText(std::string_view text, const std::string& name, ScanResult& scan,
                           Controls& controls, const ScanThreads& threads) {
    ClearScan(scan);
    (void)ScanText(text, name, scan, controls, threads);
}

}  // namespace polyknit
