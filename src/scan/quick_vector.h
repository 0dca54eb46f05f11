// The scanner's fast path for the vectors exporters write: "<" three numbers ">" whole on the
// current line, numbers made of digits, point, sign and exponent, separated by commas, blanks
// and tabs. For those it gives exactly what ReadVector gives (the canonical text, interned, the
// bounds, the positions) without the general readers: the text is built from the digits as
// written where that is exact, and vectors read a moment ago are recognised by their raw text.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "scan/readers.h"
#include "state/app_state.h"

namespace polyknit {

class QuickVectorReader {
  public:
    QuickVectorReader();

    // Reads the vector that ReadVector would read from `end` of `line` when it has the plain
    // form: interns its canonical text into scan.pool, keeps the bounds and leaves `pos` and
    // `end` where ReadVector would. False, with nothing changed, when it has not.
    bool Read(std::string_view line, std::size_t& pos, std::size_t& end, VectorKind kind,
              bool initialise, ScanResult& scan, std::uint32_t& id);

    // Reads the six vectors of a smooth triangle (vertex, normal, vertex, normal, ...) from
    // `end` of `line` as six calls of Read would, `initialise` standing for the first vertex
    // and normal, and stops at the first that has not the plain form. Gives how many it read;
    // `pos` and `end` stand after the last of them. When it read all six it has appended the
    // triangle's three rows to scan.corners itself, and a new text among them may still be
    // waiting for its pool id, which the next call (or Settle) fills in: its table read
    // overlaps the work on the next line. Otherwise ids[0 .. count) are theirs and nothing
    // is appended.
    int ReadTriangle(std::string_view line, std::size_t& pos, std::size_t& end, bool initialise,
                     ScanResult& scan, std::uint32_t ids[6]);

    // Reads `stretch`, the text between a smooth triangle's braces, when it is exactly six
    // vectors in POV-Ray's literal form with plain decimals: blanks and tabs, then six times
    // "<" x "," y "," z ">", each number [+-]digits[.digits] within the fast path's limits
    // (ParsePlainDecimal), blanks and tabs around the numbers, blanks, tabs and line ends
    // between the vectors (and before the first and after the last), a comma between two
    // vectors optional. Then it does what ReadTriangle
    // does on reading all six (the rows appended, a new text left waiting for its id) and
    // gives true; a text read by the recent tables counts as read when its bytes equal those
    // of one read before in that form, or in a form a caller of ReadTriangle on this reader
    // checked to read as POV-Ray reads it. Otherwise false, with nothing changed but the
    // waiting ids of the triangle before, which it fills in first.
    bool ReadPlainTriangle(std::string_view stretch, bool initialise, ScanResult& scan);
    // The line ends (LF, CR LF, a lone CR each one) of the triangle ReadPlainTriangle read last.
    int LineEnds() const { return lineEnds_; }

    // The three vertices of a flat triangle read by ReadFlatTriangle: their numbers as
    // written (a zero written "-0" is -0.0, as the lexer's reading gives it), their digits and
    // decimal counts, and where each raw text ("<" to ">") stands in the stretch.
    struct FlatTriangle {
        Vec3 points[3];
        DecimalDigits digits[3];
        std::uint16_t decimals[3];
        std::size_t lt[3];
        std::size_t gt[3];
        std::size_t mark[3];  // the z component's ","
        std::size_t zEnd[3];  // where the z token ends
        int lineEnds;         // LF, CR LF and a lone CR each one
    };
    // Reads `stretch`, the text between a flat triangle's braces, when it is exactly three
    // vectors in the form ReadPlainTriangle takes six in (each in the strict plain form, blanks
    // and tabs inside, blanks, tabs and line ends around, a comma between two optional). Changes
    // nothing; false for any other text.
    static bool ReadFlatTriangle(std::string_view stretch, FlatTriangle& triangle);
    // Gives the pool ids of the vertices of `triangle`, read by ReadFlatTriangle from `stretch`,
    // interning them in order as Intern would their canonical texts, and widens scan.vertices
    // by each in order (`initialise`: the first sets them). A vertex whose raw text was read a
    // moment ago as a vertex takes its id from the recent texts; the others are noted there.
    // Nothing may be waiting (Settle first).
    void InternFlatVertices(std::string_view stretch, const FlatTriangle& triangle, bool initialise,
                            ScanResult& scan, std::uint32_t ids[3]);

    // Gives every waiting vector its pool id (in the corner rows and the recent texts).
    void Settle(ScanResult& scan);

    // Marks the start of a triangle's vectors. ForgetTriangle then drops what has been noted
    // among the recent texts since: a triangle that is left out gives back its bounds, so
    // its vectors must not be taken later as known to lie within them.
    void BeginTriangle() { notedCount_ = 0; }
    void ForgetTriangle();

  private:
    // Raw vector texts read lately, by hash: a small table that stays in the cache.
    struct Recent {
        std::uint32_t id = 0;
        std::uint8_t kind = 0xFF;
        std::uint8_t length = 0;  // of the raw text, "<" to the first ">" after it
        std::uint8_t mark = 0;    // where the z component's "," stands, from the "<"
        std::uint8_t end = 0;     // where the z token ends, from the "<"
        char raw[56];
    };
    // Corners read lately: the raw text from a vertex's "<" to its normal's ">", which gives
    // both vectors and the positions at once (smooth meshes repeat each vertex with its own
    // normal).
    struct RecentCorner {
        std::uint32_t vertex = 0;
        std::uint32_t normal = 0;
        std::uint8_t length = 0;      // of the raw text
        std::uint8_t normalMark = 0;  // where the normal's z "," stands, from the vertex's "<"
        std::uint8_t normalEnd = 0;   // where the normal's z token ends, from the vertex's "<"
        char raw[117];
    };
    // A vector read but not yet looked up in the pool, with its raw text, for the recent
    // texts (no initialisers: a triangle keeps six of them and fills only those it needs).
    struct Pending {
        Vec3 values;
        std::uint64_t hash;
        std::uint16_t decimals;
        std::uint8_t kind;
        std::uint8_t rawLength;
        std::uint8_t mark;
        std::uint8_t end;
        Recent* slot;
        std::size_t row;  // corner row and field (vertex 0, normal 1) waiting for the id
        int field;
        char raw[sizeof(Recent::raw)];
    };
    // A corner read vector by vector, to be noted among the recent corners once its ids are
    // known.
    struct NewCorner {
        RecentCorner* slot;
        std::size_t row;
        std::uint8_t length;
        std::uint8_t normalMark;
        std::uint8_t normalEnd;
        char raw[sizeof(RecentCorner::raw)];
    };
    enum class Step { NotPlain, Done, Pending, Known };

    // The recent entry for a raw text (nullptr when the text is too long to keep), and
    // whether it holds that text as the same kind (never while `initialise`).
    Recent* Look(const char* raw, std::size_t rawLength, VectorKind kind, bool initialise,
                 bool& hit);
    // Reads the vector s[lt .. gt] that the recent texts did not know: keeps the bounds, sets
    // `pos` and `end` as ReadVector leaves them and fills `pending` (with the raw text to note). A
    // decimal text is left pending, its table read started; any other is looked up at once and its
    // id set.
    // With `strictly`, a vector that has not the strict plain form (ReadPlainVector) is
    // NotPlain, nothing changed.
    Step Parse(const char* s, std::size_t lt, std::size_t gt, Recent* slot, VectorKind kind,
               bool initialise, ScanResult& scan, std::uint32_t& id, Pending& pending,
               std::size_t& pos, std::size_t& end, bool strictly = false);
    // Vector `index` of a triangle (vertex, normal, ...), s[lt .. gt]: Known from the recent
    // texts or parsed (Parse's steps; a Pending one is entered in `waiting`). Its id in
    // ids[index], its z mark and z end in `mark` and `zEnd`.
    Step ReadCornerVector(const char* s, std::size_t lt, std::size_t gt, int index, bool initialise,
                          bool strictly, ScanResult& scan, std::uint32_t ids[6], int waiting[6],
                          std::size_t& mark, std::size_t& zEnd);
    // Looks a pending vector up (adding it when new) and notes it among the recent ones.
    std::uint32_t Resolve(const Pending& pending, ScanResult& scan);
    void Note(const Pending& pending, std::uint32_t id);

    std::vector<Recent> recent_;
    std::vector<RecentCorner> recentCorners_;
    Pending waiting_[6];  // of the last triangle read
    int waitingCount_ = 0;
    int lineEnds_ = 0;
    NewCorner newCorners_[3];
    int newCornerCount_ = 0;
    Recent* noted_[8];  // recent texts noted since BeginTriangle (a triangle notes six at most)
    int notedCount_ = 0;
};

}  // namespace polyknit
