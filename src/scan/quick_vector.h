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
    // form: interns its canonical text into state.pool, keeps the bounds and leaves `pos` and
    // `end` where ReadVector would. False, with nothing changed, when it has not.
    bool Read(std::string_view line, std::size_t& pos, std::size_t& end, VectorKind kind,
              bool initialise, AppState& state, std::uint32_t& id);

    // Reads the six vectors of a smooth triangle (vertex, normal, vertex, normal, ...) from
    // `end` of `line` as six calls of Read would, `initialise` standing for the first vertex
    // and normal, and stops at the first that has not the plain form. Gives how many it read;
    // ids[0 .. count) are theirs and `pos` and `end` stand after the last of them. New texts
    // are looked up in the pool together, so that their table reads overlap.
    int ReadTriangle(std::string_view line, std::size_t& pos, std::size_t& end, bool initialise,
                     AppState& state, std::uint32_t ids[6]);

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
    // A vector read but not yet looked up in the pool.
    struct Pending {
        Vec3 key;
        std::uint64_t hash = 0;
        std::uint16_t decimals = 0;
        std::uint8_t kind = 0;
        std::uint8_t rawLength = 0;
        std::uint8_t mark = 0;
        std::uint8_t end = 0;
        const char* raw = nullptr;
        Recent* slot = nullptr;
    };
    enum class Step { NotPlain, Done, Pending };

    // Reads one vector as Read does, but leaves a new decimal text pending (its table read
    // started) instead of looking it up.
    Step Scan(std::string_view line, std::size_t& pos, std::size_t& end, VectorKind kind,
              bool initialise, AppState& state, std::uint32_t& id, Pending& pending);
    // Looks a pending vector up (adding it when new) and notes it among the recent ones.
    std::uint32_t Settle(const Pending& pending, AppState& state);

    std::vector<Recent> recent_;
};

}  // namespace polyknit
