#include "state/vector_pool.h"

#include <cstring>

#include "scan/readers.h"

namespace polyknit {

namespace {

// FNV-1a over 8-byte words: fast on the short vector texts and good enough for an
// open-addressing table with a power-of-two size.
std::uint64_t HashText(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ull ^ text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, text.data() + i, text.size() - i);
    h = (h ^ w) * 0x100000001b3ull;
    h ^= h >> 32;
    h *= 0x9e3779b97f4a7c15ull;
    return h ^ (h >> 29);
}

}  // namespace

// A slot holds the upper 32 bits of the text's hash above its id; the slot index comes from
// the same 32 bits, so growing re-sorts the slots without reading a text again, and one load
// tells an empty slot, a different text and a likely match apart.
namespace {

constexpr std::uint64_t kEmptySlot = ~std::uint64_t{0};

std::uint32_t SlotHash(std::string_view text) {
    return static_cast<std::uint32_t>(HashText(text) >> 32);
}

}  // namespace

std::uint32_t VectorPool::Find(std::string_view text) const {
    if (slots_.empty()) return kNoId;
    const std::uint32_t hash = SlotHash(text);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot == kEmptySlot) return kNoId;
        const auto id = static_cast<std::uint32_t>(slot);
        if (static_cast<std::uint32_t>(slot >> 32) == hash && Text(id) == text) return id;
    }
}

std::uint32_t VectorPool::Intern(std::string_view text, const Vec3* values) {
    if ((values_.size() + 1) * 4 > slots_.size() * 3) Grow();
    const std::uint32_t hash = SlotHash(text);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot == kEmptySlot) break;
        const auto id = static_cast<std::uint32_t>(slot);
        if (static_cast<std::uint32_t>(slot >> 32) == hash && Text(id) == text) return id;
    }
    const auto id = static_cast<std::uint32_t>(values_.size());
    arena_.append(text.data(), text.size());
    offsets_.push_back(arena_.size());
    values_.push_back(values ? *values : SplitVector(text));
    slots_[i] = (static_cast<std::uint64_t>(hash) << 32) | id;
    return id;
}

void VectorPool::Grow() {
    const std::size_t size = slots_.empty() ? 1024 : slots_.size() * 2;
    PodVector<std::uint64_t> old;
    old.swap(slots_);
    slots_.assign(size, kEmptySlot);
    const std::size_t mask = size - 1;
    for (const std::uint64_t slot : old) {
        if (slot == kEmptySlot) continue;
        std::size_t i = static_cast<std::uint32_t>(slot >> 32) & mask;
        while (slots_[i] != kEmptySlot) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

void VectorPool::Clear() {
    arena_.release();
    offsets_.release();
    offsets_.push_back(0);
    values_.release();
    slots_.release();
}

std::size_t VectorPool::MemoryBytes() const {
    return arena_.capacity() + offsets_.capacity() * sizeof(std::uint64_t) +
           values_.capacity() * sizeof(Vec3) + slots_.capacity() * sizeof(std::uint64_t);
}

}  // namespace polyknit
