#include "scan/quick_vector.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "text/format.h"
#include "text/number_codec.h"

namespace polyknit {

namespace {

constexpr std::size_t kRecentSize = 1 << 12;
constexpr std::size_t kRecentCornerSize = 1 << 11;
// Characters from a corner's "<" that find it among the recent corners.
constexpr std::size_t kCornerKey = 32;

// Characters a vector may hold for the fast path; anything else goes the general way.
constexpr bool IsQuickChar(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E' ||
           c == ',' || c == ' ' || c == '\t';
}

constexpr bool IsTab(char c) { return c == ' ' || c == '\t'; }

std::uint64_t Load64(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Position of the first `c` in s[from, n), or n. Vectors are short: a few 16-byte steps.
std::size_t FindByte(const char* s, std::size_t from, std::size_t n, char c) {
    std::size_t i = from;
#ifdef __SSE2__
    const __m128i needle = _mm_set1_epi8(c);
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, needle)));
        if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(hits));
    }
#endif
    while (i < n && s[i] != c) ++i;
    return i;
}

// Equality of two byte runs of length n, 16 bytes at a time (the last step overlapping).
bool SameBytes(const char* a, const char* b, std::size_t n) {
#ifdef __SSE2__
    if (n >= 16) {
        const auto same = [&](std::size_t i) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            return _mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) == 0xFFFF;
        };
        for (std::size_t i = 0; i + 16 < n; i += 16)
            if (!same(i)) return false;
        return same(n - 16);
    }
#endif
    if (n < 8) return std::memcmp(a, b, n) == 0;
    for (std::size_t i = 0; i + 8 < n; i += 8)
        if (Load64(a + i) != Load64(b + i)) return false;
    return Load64(a + n - 8) == Load64(b + n - 8);
}

// The hash of a raw text and a kind, for the tables of recent texts: a two-lane multiply-xor
// hash, 16 bytes a step (the last step overlapping), each lane's 8-byte words multiplied by a
// Murmur3 fmix64 constant so that the two multiply side by side, the lanes joined by the
// SplitMix64 multipliers and finished by a multiply-xorshift. It suffices because the tables
// are caches: a collision only loses an entry, and every hit compares the raw bytes.
[[gnu::always_inline]] inline std::uint64_t HashRaw(const char* p, std::size_t n, VectorKind kind) {
    std::uint64_t a =
        ((n << 1) | static_cast<std::uint64_t>(kind)) * std::uint64_t{0x9e3779b97f4a7c15};
    std::uint64_t b = 0xc2b2ae3d27d4eb4full;
    if (n >= 16) {
        for (std::size_t i = 0; i + 16 < n; i += 16) {
            a = (a ^ Load64(p + i)) * 0xff51afd7ed558ccdull;
            b = (b ^ Load64(p + i + 8)) * 0xc4ceb9fe1a85ec53ull;
        }
        a ^= Load64(p + n - 16);
        b ^= Load64(p + n - 8);
    } else if (n >= 8) {
        a ^= Load64(p);
        b ^= Load64(p + n - 8);
    } else {
        // n < 8 here; the bound is spelt out for the compiler, which cannot always see it.
        std::uint64_t w = 0;
        std::memcpy(&w, p, n < 8 ? n : 8);
        a ^= w;
    }
    std::uint64_t h = a * 0x94d049bb133111ebull + ((b * 0xbf58476d1ce4e5b9ull) >> 17);
    h ^= h >> 31;
    h *= 0xd6e8feb86659fd93ull;
    return h ^ (h >> 32);
}

// The vector s[lt .. gt] ("<" to ">") in the strict form: each component a plain decimal of
// the fast path (ParsePlainDecimal), blanks around it, a "," right after the x and y tokens and
// their blanks. Gives its values and packed decimal counts, the z mark and where the z token ends;
// false when the vector is not of that form.
bool ReadPlainVector(const char* s, std::size_t lt, std::size_t gt, Vec3& values,
                     DecimalDigits& digits, std::uint16_t& decimals, std::size_t& mark,
                     std::size_t& zEnd) {
    std::size_t i = lt + 1;
    double v[3];
    unsigned d[3];
    digits.negative = 0;
    for (int c = 0; c < 3; ++c) {
        if (c > 0) mark = i++;  // s[i] is the ","
        while (i < gt && IsTab(s[i])) ++i;
        PlainDecimal number;
        const char* after = ParsePlainDecimal(s + i, number);
        if (after == nullptr || after > s + gt) return false;
        i = static_cast<std::size_t>(after - s);
        v[c] = number.value;
        d[c] = number.decimals;
        digits.digits[c] = number.digits;
        digits.negative |= number.negative ? 1u << c : 0u;
        if (c == 2) zEnd = i;
        while (i < gt && IsTab(s[i])) ++i;
        if (c == 2 ? i != gt : (i == gt || s[i] != ',')) return false;
    }
    values = {v[0], v[1], v[2]};
    decimals = VectorPool::PackDecimals(d[0], d[1], d[2]);
    return true;
}

// The blanks, tabs and line ends of s from i (before n): where they end. `lines` counts the
// line ends among them: LF, CR LF and a lone CR each one.
std::size_t SkipBlankLines(const char* s, std::size_t n, std::size_t i, int& lines) {
    for (; i < n; ++i) {
        const char c = s[i];
        if (IsTab(c)) continue;
        if (c == '\n' || c == '\r') {
            if (c == '\n' || i + 1 >= n || s[i + 1] != '\n') ++lines;  // CR LF is one
            continue;
        }
        break;
    }
    return i;
}

// A token [+-]digits[.digits][(e|E)[+-]digits] of at most kMaxPlainSignificant significant
// digits, its power of ten (the exponent less the decimals) within kMaxExactPowerOfTen either
// way, that is exactly p .. end: its value as the leading-number rule reads it (the correctly
// rounded double: the digits and the power of ten are exact doubles, so the one division or
// product rounds once). False for any other token.
bool ReadShortDecimal(const char* p, const char* end, double& value) {
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    std::uint64_t digits = 0;
    unsigned significant = 0;
    unsigned decimals = 0;
    bool any = false;
    bool point = false;
    for (; p < end && *p != 'e' && *p != 'E'; ++p) {
        const char c = *p;
        if (c == '.') {
            if (point) return false;
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return false;
        any = true;
        if (point) ++decimals;
        if (digits == 0 && c == '0') continue;  // a leading zero
        if (++significant > kMaxPlainSignificant) return false;
        digits = digits * 10 + static_cast<unsigned>(c - '0');
    }
    if (!any) return false;
    int power = -static_cast<int>(decimals);
    if (p < end) {  // the exponent: a sign and at least one digit, up to the end
        ++p;
        const bool below = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+')) ++p;
        if (p == end) return false;
        int exponent = 0;
        for (; p < end; ++p) {
            if (*p < '0' || *p > '9' || exponent > 1000) return false;
            exponent = exponent * 10 + (*p - '0');
        }
        power += below ? -exponent : exponent;
    }
    const int limit = static_cast<int>(kMaxExactPowerOfTen);
    if (power < -limit || power > limit) return false;
    const double magnitude = power < 0 ? ClingerFastPath(digits, static_cast<unsigned>(-power))
                                       : static_cast<double>(digits) * kPowersOfTen.exact[power];
    value = negative ? -magnitude : magnitude;
    return true;
}

// The vector s[lt .. gt] made only of quick characters, its tokens found as ReadVector finds
// them: x after "<" up to "," or a blank; y after the first "," at or after x's end, up to ","
// or a blank; z after the first "," at or after y's end, up to ">" or a blank. Gives the values
// ReadVector reads: a plain decimal straight from its digits, any other token by the
// leading-number rule. (Its canonical text is that of these values: VectorPool::InternCanonical
// interns it from them.)
bool ReadQuickValues(const char* s, std::size_t lt, std::size_t gt, Vec3& values, std::size_t& mark,
                     std::size_t& zEnd) {
    for (std::size_t i = lt + 1; i < gt; ++i)
        if (!IsQuickChar(s[i])) return false;
    std::size_t tokenBegin[3], tokenEnd[3];
    mark = lt;
    for (int c = 0; c < 3; ++c) {
        if (c > 0) {
            std::size_t m = tokenEnd[c - 1];
            while (m < gt && s[m] != ',') ++m;
            if (m == gt) return false;  // the mark lies beyond this vector
            mark = m;
        }
        std::size_t i = mark + 1;
        while (i < gt && IsTab(s[i])) ++i;
        tokenBegin[c] = i;
        const char delimiter = c == 2 ? '>' : ',';
        while (i < gt && s[i] != delimiter && !IsTab(s[i])) ++i;
        if (i == tokenBegin[c]) return false;  // empty token: the general reader reads on
        tokenEnd[c] = i;
    }
    zEnd = tokenEnd[2];
    double v[3];
    for (int c = 0; c < 3; ++c) {
        // The token ends at a "," a blank or the ">", where the plain decimal reader stops.
        PlainDecimal number;
        if (ParsePlainDecimal(s + tokenBegin[c], number) == s + tokenEnd[c]) {
            v[c] = number.value;
        } else if (!ReadShortDecimal(s + tokenBegin[c], s + tokenEnd[c], v[c])) {
            v[c] = LeadingNumber(std::string_view(s + tokenBegin[c], tokenEnd[c] - tokenBegin[c]));
        }
    }
    values = {v[0], v[1], v[2]};
    return true;
}

}  // namespace

QuickVectorReader::QuickVectorReader() : recent_(kRecentSize), recentCorners_(kRecentCornerSize) {
    static_assert(sizeof(RecentCorner) == 128);
}

// Inlined into both triangle readers: it runs for most vectors.
[[gnu::always_inline]] inline QuickVectorReader::Recent* QuickVectorReader::Look(
    const char* raw, std::size_t rawLength, VectorKind kind, bool initialise, bool& hit) {
    hit = false;
    if (rawLength > sizeof(Recent::raw)) return nullptr;
    Recent* slot = &recent_[HashRaw(raw, rawLength, kind) & (kRecentSize - 1)];
    hit = !initialise && slot->length == rawLength &&
          slot->kind == static_cast<std::uint8_t>(kind) && SameBytes(slot->raw, raw, rawLength);
    return slot;
}

QuickVectorReader::Step QuickVectorReader::Parse(const char* s, std::size_t lt, std::size_t gt,
                                                 Recent* slot, VectorKind kind, bool initialise,
                                                 ScanResult& scan, std::uint32_t& id,
                                                 Pending& pending, std::size_t& pos,
                                                 std::size_t& end, bool strictly) {
    Vec3 values;
    std::size_t mark = lt, zEnd = lt;
    std::uint16_t decimals = 0;
    DecimalDigits digits;
    const bool plain = ReadPlainVector(s, lt, gt, values, digits, decimals, mark, zEnd);
    if (!plain) {
        if (strictly) return Step::NotPlain;
        if (!ReadQuickValues(s, lt, gt, values, mark, zEnd)) return Step::NotPlain;
    }

    WidenBounds(kind == VectorKind::Vertex ? scan.vertices : scan.normals, values, initialise);
    pos = mark;
    end = zEnd;
    // The positions from the "<", kept for a raw text short enough to be noted.
    pending.kind = static_cast<std::uint8_t>(kind);
    pending.rawLength = static_cast<std::uint8_t>(gt + 1 - lt);
    pending.mark = static_cast<std::uint8_t>(mark - lt);
    pending.end = static_cast<std::uint8_t>(zEnd - lt);
    pending.slot = slot;
    if (slot) std::memcpy(pending.raw, s + lt, pending.rawLength);
    if (plain) {
        pending.decimals = decimals;
        pending.values = values;
        pending.hash = scan.pool.PrepareDecimal(digits, decimals);
        return Step::Pending;
    }
    id = scan.pool.InternCanonical(values);
    Note(pending, id);
    return Step::Done;
}

void QuickVectorReader::Note(const Pending& pending, std::uint32_t id) {
    if (Recent* slot = pending.slot) {
        if (notedCount_ < static_cast<int>(std::size(noted_))) noted_[notedCount_++] = slot;
        slot->id = id;
        slot->kind = pending.kind;
        slot->length = pending.rawLength;
        slot->mark = pending.mark;
        slot->end = pending.end;
        std::memcpy(slot->raw, pending.raw, pending.rawLength);
    }
}

void QuickVectorReader::ForgetTriangle() {
    if (notedCount_ >= static_cast<int>(std::size(noted_))) {
        std::fill(recent_.begin(), recent_.end(), Recent{});
    } else {
        for (int k = 0; k < notedCount_; ++k) *noted_[k] = Recent{};
    }
    notedCount_ = 0;
}

std::uint32_t QuickVectorReader::Resolve(const Pending& pending, ScanResult& scan) {
    const std::uint32_t id =
        scan.pool.InternPrepared(pending.values, pending.decimals, pending.hash);
    Note(pending, id);
    return id;
}

void QuickVectorReader::Settle(ScanResult& scan) {
    for (int k = 0; k < waitingCount_; ++k) {
        const Pending& p = waiting_[k];
        const std::uint32_t id = Resolve(p, scan);
        CornerRow& row = scan.corners[p.row];
        (p.field == 0 ? row.vertex : row.normal) = id;
    }
    waitingCount_ = 0;
    for (int k = 0; k < newCornerCount_; ++k) {
        const NewCorner& c = newCorners_[k];
        const CornerRow& row = scan.corners[c.row];
        c.slot->vertex = row.vertex;
        c.slot->normal = row.normal;
        c.slot->length = c.length;
        c.slot->normalMark = c.normalMark;
        c.slot->normalEnd = c.normalEnd;
        std::memcpy(c.slot->raw, c.raw, c.length);
    }
    newCornerCount_ = 0;
}

bool QuickVectorReader::Read(std::string_view line, std::size_t& pos, std::size_t& end,
                             VectorKind kind, bool initialise, ScanResult& scan,
                             std::uint32_t& id) {
    Settle(scan);
    const char* s = line.data();
    const std::size_t n = line.size();
    if (end >= n) return false;
    const std::size_t lt = FindByte(s, end, n, '<');
    if (lt >= n) return false;
    const std::size_t gt = FindByte(s, lt + 1, n, '>');
    if (gt >= n) return false;
    // A raw text read a moment ago as the same kind gives the same vector, the same positions,
    // and its numbers are already within the bounds.
    bool hit = false;
    Recent* slot = Look(s + lt, gt + 1 - lt, kind, initialise, hit);
    if (hit) {
        id = slot->id;
        pos = lt + slot->mark;
        end = lt + slot->end;
        return true;
    }
    Pending pending;
    std::size_t mark = 0, zEnd = 0;
    const Step step = Parse(s, lt, gt, slot, kind, initialise, scan, id, pending, mark, zEnd);
    if (step == Step::NotPlain) return false;
    if (step == Step::Pending) id = Resolve(pending, scan);
    pos = mark;
    end = zEnd;
    return true;
}

[[gnu::always_inline]] inline QuickVectorReader::Step QuickVectorReader::ReadCornerVector(
    const char* s, std::size_t lt, std::size_t gt, int index, bool initialise, bool strictly,
    ScanResult& scan, std::uint32_t ids[6], int waiting[6], std::size_t& mark, std::size_t& zEnd) {
    const VectorKind kind = index % 2 == 0 ? VectorKind::Vertex : VectorKind::Normal;
    const bool first = initialise && index < 2;
    bool hit = false;
    Recent* slot = Look(s + lt, gt + 1 - lt, kind, first, hit);
    if (hit) {
        ids[index] = slot->id;
        mark = lt + slot->mark;
        zEnd = lt + slot->end;
        return Step::Known;
    }
    Pending& p = waiting_[waitingCount_];
    const Step step =
        Parse(s, lt, gt, slot, kind, first, scan, ids[index], p, mark, zEnd, strictly);
    if (step == Step::Pending) {
        waiting[waitingCount_++] = index;
        ids[index] = VectorPool::kNoId;
    }
    return step;
}

int QuickVectorReader::ReadTriangle(std::string_view line, std::size_t& pos, std::size_t& end,
                                    bool initialise, ScanResult& scan, std::uint32_t ids[6]) {
    // The last triangle's new texts: their table reads have had the work since to arrive.
    Settle(scan);
    const char* s = line.data();
    const std::size_t n = line.size();
    int waiting[6];

    // One vector whose "<" and ">" stand at lt and gt; false when it has not the plain form.
    const auto readVector = [&](int index, std::size_t lt, std::size_t gt) {
        std::size_t mark = 0, zEnd = 0;
        if (ReadCornerVector(s, lt, gt, index, initialise, false, scan, ids, waiting, mark, zEnd) ==
            Step::NotPlain)
            return false;
        pos = mark;
        end = zEnd;
        return true;
    };

    const std::size_t firstRow = scan.corners.size();
    int count = 0;
    while (count < 6 && end < n) {
        const std::size_t lt = FindByte(s, end, n, '<');
        if (lt >= n) break;
        if (count % 2 == 1) {  // a normal left over by a corner that was not read whole
            const std::size_t gt = FindByte(s, lt + 1, n, '>');
            if (gt >= n || !readVector(count, lt, gt)) break;
            ++count;
            continue;
        }
        // A corner read lately is found by its first characters and then compared whole: the
        // same characters from this "<" on give the same two vectors, wherever they end.
        RecentCorner* slot = nullptr;
        if (n - lt >= kCornerKey) {
            slot = &recentCorners_[HashRaw(s + lt, kCornerKey, VectorKind::Normal) &
                                   (kRecentCornerSize - 1)];
            const std::size_t length = slot->length;
            if (!(initialise && count == 0) && length > 0 && length <= n - lt &&
                SameBytes(slot->raw, s + lt, length)) {
                ids[count] = slot->vertex;
                ids[count + 1] = slot->normal;
                pos = lt + slot->normalMark;
                end = lt + slot->normalEnd;
                count += 2;
                continue;
            }
        }
        const std::size_t gt = FindByte(s, lt + 1, n, '>');
        if (gt >= n || !readVector(count, lt, gt)) break;
        ++count;
        const std::size_t nlt = FindByte(s, end, n, '<');
        if (nlt >= n) break;
        const std::size_t ngt = FindByte(s, nlt + 1, n, '>');
        if (ngt >= n || !readVector(count, nlt, ngt)) break;
        ++count;
        const std::size_t length = ngt + 1 - lt;
        // The same raw text reads the same way again only if the normal's "<" is the one
        // found from the vertex's ">".
        if (slot && length <= sizeof(RecentCorner::raw) && nlt == FindByte(s, gt + 1, n, '<')) {
            NewCorner& c = newCorners_[newCornerCount_++];
            c.slot = slot;
            c.row = firstRow + static_cast<std::size_t>(count / 2 - 1);
            c.length = static_cast<std::uint8_t>(length);
            c.normalMark = static_cast<std::uint8_t>(pos - lt);
            c.normalEnd = static_cast<std::uint8_t>(end - lt);
            std::memcpy(c.raw, s + lt, length);
        }
    }
    if (count < 6) {  // the caller reads on: every id now, and no rows, no corners noted
        for (int k = 0; k < waitingCount_; ++k) ids[waiting[k]] = Resolve(waiting_[k], scan);
        waitingCount_ = 0;
        newCornerCount_ = 0;
        return count;
    }
    const CornerRow rows[3] = {{ids[0], ids[1]}, {ids[2], ids[3]}, {ids[4], ids[5]}};
    scan.corners.append(rows, 3);
    for (int k = 0; k < waitingCount_; ++k) {
        waiting_[k].row = firstRow + static_cast<std::size_t>(waiting[k] / 2);
        waiting_[k].field = waiting[k] % 2;
    }
    return count;
}

bool QuickVectorReader::ReadPlainTriangle(std::string_view stretch, bool initialise,
                                          ScanResult& scan) {
    Settle(scan);
    const char* s = stretch.data();
    const std::size_t n = stretch.size();
    const Bounds vertexBounds = scan.vertices;
    const Bounds normalBounds = scan.normals;
    std::uint32_t ids[6];
    int waiting[6];
    const auto fail = [&] {
        scan.vertices = vertexBounds;
        scan.normals = normalBounds;
        waitingCount_ = 0;  // prepared only: nothing was interned or noted
        newCornerCount_ = 0;
        return false;
    };
    // Blanks, tabs and line ends from i: where they end.
    int lines = 0;
    const auto tabs = [&](std::size_t i) { return SkipBlankLines(s, n, i, lines); };
    // From i (after the ">" of a vector, or 0 before the first): the blanks, an optional
    // comma and blanks up to the next "<"; n when something else stands there.
    const auto nextVector = [&](std::size_t i, bool first) {
        i = tabs(i);
        if (!first && i < n && s[i] == ',') i = tabs(i + 1);
        return i < n && s[i] == '<' ? i : n;
    };
    // The vector s[lt .. gt]: its id (or its wait), its z mark and end; false when it has not
    // the strict form.
    const auto readVector = [&](int index, std::size_t lt, std::size_t gt, std::size_t& mark,
                                std::size_t& zEnd) {
        const Step step =
            ReadCornerVector(s, lt, gt, index, initialise, true, scan, ids, waiting, mark, zEnd);
        return step == Step::Known || step == Step::Pending;
    };

    const std::size_t firstRow = scan.corners.size();
    std::size_t i = 0;
    for (int corner = 0; corner < 3; ++corner) {
        const std::size_t lt = nextVector(i, corner == 0);
        if (lt >= n) return fail();
        const int index = corner * 2;
        // A corner read lately: the same bytes from this "<" hold the same two vectors and
        // what stands between them.
        RecentCorner* slot = nullptr;
        if (n - lt >= kCornerKey) {
            slot = &recentCorners_[HashRaw(s + lt, kCornerKey, VectorKind::Normal) &
                                   (kRecentCornerSize - 1)];
            const std::size_t length = slot->length;
            if (!(initialise && corner == 0) && length > 0 && length <= n - lt &&
                SameBytes(slot->raw, s + lt, length)) {
                ids[index] = slot->vertex;
                ids[index + 1] = slot->normal;
                i = lt + length;
                continue;
            }
        }
        std::size_t mark = 0, zEnd = 0;
        const std::size_t gt = FindByte(s, lt + 1, n, '>');
        if (gt >= n || !readVector(index, lt, gt, mark, zEnd)) return fail();
        const std::size_t nlt = nextVector(gt + 1, false);
        if (nlt >= n) return fail();
        const std::size_t ngt = FindByte(s, nlt + 1, n, '>');
        if (ngt >= n || !readVector(index + 1, nlt, ngt, mark, zEnd)) return fail();
        i = ngt + 1;
        const std::size_t length = ngt + 1 - lt;
        if (slot && length <= sizeof(RecentCorner::raw)) {
            NewCorner& c = newCorners_[newCornerCount_++];
            c.slot = slot;
            c.row = firstRow + static_cast<std::size_t>(corner);
            c.length = static_cast<std::uint8_t>(length);
            c.normalMark = static_cast<std::uint8_t>(mark - lt);
            c.normalEnd = static_cast<std::uint8_t>(zEnd - lt);
            std::memcpy(c.raw, s + lt, length);
        }
    }
    if (tabs(i) != n) return fail();
    if (lines > 0) {
        // A triangle over several lines is taken only when every vector has the strict form
        // itself, not by the recent texts, whose reading depends on what came before: the
        // other way (its vectors on one line) cannot take it, so whether the fast path reads
        // it (and its texts enter the pool even where its area is 0) must not depend on that.
        std::size_t at = 0;
        for (int v = 0; v < 6; ++v) {
            const std::size_t lt = nextVector(at, v == 0);
            const std::size_t gt = lt >= n ? n : FindByte(s, lt + 1, n, '>');
            Vec3 values;
            DecimalDigits digits;
            std::uint16_t decimals = 0;
            std::size_t mark = 0, zEnd = 0;
            if (gt >= n || !ReadPlainVector(s, lt, gt, values, digits, decimals, mark, zEnd))
                return fail();
            at = gt + 1;
        }
    }
    const CornerRow rows[3] = {{ids[0], ids[1]}, {ids[2], ids[3]}, {ids[4], ids[5]}};
    scan.corners.append(rows, 3);
    for (int k = 0; k < waitingCount_; ++k) {
        waiting_[k].row = firstRow + static_cast<std::size_t>(waiting[k] / 2);
        waiting_[k].field = waiting[k] % 2;
    }
    lineEnds_ = lines;
    return true;
}

bool QuickVectorReader::ReadFlatTriangle(std::string_view stretch, FlatTriangle& triangle) {
    const char* s = stretch.data();
    const std::size_t n = stretch.size();
    // Blanks, tabs and line ends from i, counted as ReadPlainTriangle counts them: where they
    // end.
    int lines = 0;
    const auto tabs = [&](std::size_t i) { return SkipBlankLines(s, n, i, lines); };
    std::size_t i = 0;
    for (int k = 0; k < 3; ++k) {
        i = tabs(i);
        if (k > 0 && i < n && s[i] == ',') i = tabs(i + 1);
        if (i >= n || s[i] != '<') return false;
        const std::size_t lt = i;
        const std::size_t gt = FindByte(s, lt + 1, n, '>');
        if (gt >= n) return false;
        std::uint16_t decimals = 0;
        if (!ReadPlainVector(s, lt, gt, triangle.points[k], triangle.digits[k], decimals,
                             triangle.mark[k], triangle.zEnd[k]))
            return false;
        triangle.decimals[k] = decimals;
        triangle.lt[k] = lt;
        triangle.gt[k] = gt;
        i = gt + 1;
    }
    if (tabs(i) != n) return false;
    triangle.lineEnds = lines;
    return true;
}

void QuickVectorReader::InternFlatVertices(std::string_view stretch, const FlatTriangle& triangle,
                                           bool initialise, ScanResult& scan,
                                           std::uint32_t ids[3]) {
    const char* s = stretch.data();
    for (int k = 0; k < 3; ++k)
        WidenBounds(scan.vertices, triangle.points[k], initialise && k == 0);
    // The recent texts first, then the table reads of the others started together, then
    // their ids in order: the order of first appearance is the triangle's.
    Pending pending[3];
    bool known[3];
    for (int k = 0; k < 3; ++k) {
        const std::size_t lt = triangle.lt[k];
        const std::size_t length = triangle.gt[k] + 1 - lt;
        Recent* slot = Look(s + lt, length, VectorKind::Vertex, false, known[k]);
        if (known[k]) {
            ids[k] = slot->id;
            continue;
        }
        Pending& p = pending[k];
        p.values = triangle.points[k];
        p.decimals = triangle.decimals[k];
        p.kind = static_cast<std::uint8_t>(VectorKind::Vertex);
        p.rawLength = static_cast<std::uint8_t>(length);
        p.mark = static_cast<std::uint8_t>(triangle.mark[k] - lt);
        p.end = static_cast<std::uint8_t>(triangle.zEnd[k] - lt);
        p.slot = slot;
        if (slot) std::memcpy(p.raw, s + lt, length);
        p.hash = scan.pool.PrepareDecimal(triangle.digits[k], p.decimals);
    }
    for (int k = 0; k < 3; ++k)
        if (!known[k]) ids[k] = Resolve(pending[k], scan);
}

}  // namespace polyknit
