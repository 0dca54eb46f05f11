// The interned canonical vector texts of one scan.
//
// Every vertex and normal read from the input is stored once, as its canonical vector text,
// together with the three numbers that text stands for. Corner rows refer to pool ids, so that
// two corners hold the same text exactly when they hold the same id: de-duplication at
// conversion is a remap of ids, and the preview reads the numbers without parsing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "state/pod_vector.h"

namespace polyknit {

struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

class VectorPool {
  public:
    VectorPool() { offsets_.push_back(0); }

    static constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

    // Gives the id of `text`, adding it (with the numbers SplitVector reads from it, or
    // `values` when the caller already has exactly those) when it is new. `text` must be a
    // canonical vector text.
    std::uint32_t Intern(std::string_view text, const Vec3* values = nullptr);

    // Gives the id of `text` when it is in the pool, kNoId otherwise.
    std::uint32_t Find(std::string_view text) const;

    std::string_view Text(std::uint32_t id) const {
        return {arena_.data() + offsets_[id], offsets_[id + 1] - offsets_[id]};
    }
    const Vec3& Values(std::uint32_t id) const { return values_[id]; }
    std::size_t Size() const { return values_.size(); }

    // Forgets every text; ids start again at 0.
    void Clear();

    // Bytes held, for the benchmark's memory figures.
    std::size_t MemoryBytes() const;

  private:
    void Grow();

    PodVector<char> arena_;             // the texts, back to back
    PodVector<std::uint64_t> offsets_;  // text i is arena_[offsets_[i], offsets_[i+1])
    PodVector<Vec3> values_;            // numbers of text i
    PodVector<std::uint64_t> slots_;    // open-addressing table: hash bits above the id
};

}  // namespace polyknit
