// The interned canonical vector texts of one scan.
//
// Every vertex and normal read from the input is stored once, as its canonical vector text,
// together with the three numbers that text stands for. Corner rows refer to pool ids, so that
// two corners hold the same text exactly when they hold the same id: de-duplication at
// conversion is a remap of ids, and the preview reads the numbers without parsing.
//
// Nearly every canonical text is a decimal text: each component exactly the digits of its
// number with a known count of decimals, at most 15 significant digits, so that the text and
// the numbers determine each other. Such a text is kept as its three numbers and the three
// decimal counts only, and written out again from them when asked for; any other text is kept
// as it is. Both kinds answer Text() with the same characters the text was interned with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/pod_vector.h"
#include "text/format.h"  // SplitVector, which gives the numbers of a kept text
#include "text/number_codec.h"
#include "text/vec3.h"

namespace polyknit {

// The digits of a decimal text's components: |component| = digits / 10^decimals, the digits
// without sign (0 for zero); bit c of `negative` tells that component c is below zero.
struct DecimalDigits {
    std::uint64_t digits[3];
    unsigned negative;
};

class VectorPool {
  public:
    static constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

    // Room that WriteText needs: the longest canonical vector text.
    static constexpr std::size_t kMaxText = kMaxCanonicalVector;

    // The decimal counts of a decimal text, packed: 5 bits per component, x in the low bits.
    static constexpr std::uint16_t PackDecimals(unsigned x, unsigned y, unsigned z) {
        return static_cast<std::uint16_t>(x | (y << 5) | (z << 10));
    }

    // Gives the id of the canonical vector text `text`, adding it (with the numbers
    // SplitVector reads from it) when it is new. The text is at most kMaxText characters
    // long, as every canonical vector text is. A text that is not a decimal text (a component
    // in scientific notation with a positive exponent, "1.79769313e+308", say) is kept as
    // it is and comes back unchanged.
    std::uint32_t Intern(std::string_view text);

    // Gives the id of the decimal text whose components are values.x, .y and .z, each
    // written with exactly the packed count of decimals (its last decimal not 0; a zero has
    // none), adding it when new. Each |value| must be digits / 10^decimals with at most 15
    // significant digits, and the decimals at most 8 for |value| >= 1 and at most 22 below.
    std::uint32_t InternDecimal(const Vec3& values, std::uint16_t decimals);

    // Gives the id of the canonical vector text of `values` (each component by
    // WriteCanonicalNumber), as Intern(WriteCanonicalVector(...)) does, adding it when new; a
    // decimal text is found from its digits (CanonicalDecimal) without being written.
    std::uint32_t InternCanonical(const Vec3& values);

    // InternDecimal in two halves, for a caller with other work to do while the table is
    // read from memory. Prepare takes the digits the values were made from, gives the hash
    // and starts loading its place in the table; InternPrepared then gives the id.
    std::uint64_t PrepareDecimal(const DecimalDigits& digits, std::uint16_t decimals) const;
    std::uint32_t InternPrepared(const Vec3& values, std::uint16_t decimals, std::uint64_t hash);

    // A run of texts of one pool: its ids first .. first + count - 1.
    struct Run {
        VectorPool* pool;
        std::uint32_t first;
        std::uint32_t count;
    };
    // Makes `out` the pool that interning every text of `runs`, run after run and each in the
    // order of its ids, into an empty pool would make, sharing the work among `threads`
    // threads; ids[k] is then the id in `out` of the k-th text of the runs (counted through the
    // runs in order). `out` has no table yet: it is made when a text is next interned. The
    // runs' pools stay as they are, or with `consume` are emptied as the join goes (each as
    // soon as it is read), so that they and the joined pool are not all held at once.
    static void Join(const std::vector<Run>& runs, int threads, VectorPool& out,
                     PodVector<std::uint32_t>& ids, bool consume = false);

    // Gives up the table for each text's hash bits (4 bytes a text instead of 8 a slot, and
    // a quarter of the slots or more empty): for a pool that is only read, or joined, from now
    // on. Interning into it makes the table again.
    void DropTable();

    // Gives the id of `text` when it is in the pool, kNoId otherwise.
    std::uint32_t Find(std::string_view text) const;

    // The canonical text of `id`.
    std::string Text(std::uint32_t id) const;
    // Writes the canonical text of `id` at `out` (room for kMaxText characters) and gives
    // the end of what it wrote.
    char* WriteText(std::uint32_t id, char* out) const;

    const Vec3& Values(std::uint32_t id) const { return values_[id]; }
    std::size_t Size() const { return values_.size(); }

    // Forgets every text; ids start again at 0.
    void Clear();
    // For a pool without texts: a table of `count` slots (a power of two) at once, so that
    // it does not grow through the sizes before (a pool that will hold about as many texts as
    // one before it held). The ids are the same whatever the table's size.
    void ReserveTable(std::size_t count);
    // The slots of the table (0 without one).
    std::size_t TableSlots() const { return slots_.size(); }
    // Room for `texts` texts' numbers and decimal counts, so that they do not grow step by step.
    void Reserve(std::size_t texts) {
        values_.reserve(texts);
        formats_.reserve(texts);
    }

    // Bytes held, for the benchmark's memory figures.
    std::size_t MemoryBytes() const;

  private:
    static constexpr std::uint16_t kTextKept = 0x8000;  // the text is kept as it is

    std::uint32_t InternKey(const Vec3& key, std::uint16_t format, std::string_view text,
                            std::uint64_t hash);
    std::uint32_t FindKey(const Vec3& key, std::uint16_t format, std::string_view text,
                          std::uint64_t hash) const;
    // The table index that holds this text, or the empty one where it would go (the one
    // probe loop of the table).
    inline std::size_t Probe(const Vec3& key, std::uint16_t format, std::string_view text,
                             std::uint64_t hash) const;
    std::string_view KeptText(std::uint32_t id) const;
    void Grow();

    PodVector<Vec3> values_;            // numbers of text i
    PodVector<std::uint16_t> formats_;  // decimal counts of text i, or kTextKept
    PodVector<std::uint64_t> slots_;    // open-addressing table: hash bits and id
    // Texts kept as they are, by id (ascending): text k is keptArena_[keptOffsets_[k], [k+1]).
    PodVector<std::uint32_t> keptIds_;
    PodVector<std::uint64_t> keptOffsets_;
    PodVector<char> keptArena_;
    // Without a table (DropTable): the upper half of each text's hash, by id.
    PodVector<std::uint32_t> hashBits_;
};

// Splits a canonical vector text into its numbers and decimal counts when it is a decimal
// text (see above). False for any other text.
bool DecimalForm(std::string_view text, Vec3& values, std::uint16_t& decimals);

// Writes the canonical text of a decimal text from its numbers and packed decimal counts at
// `out` (room for kMaxText characters) and gives its length.
std::size_t WriteDecimalText(const Vec3& values, std::uint16_t decimals, char* out);

}  // namespace polyknit
