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

std::uint32_t VectorPool::Find(std::string_view text) const {
    if (slots_.empty()) return kNoId;
    const std::uint64_t hash = HashText(text);
    const std::size_t mask = slots_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t id = slots_[i];
        if (id == kNoId) return kNoId;
        if (slotHashes_[i] == tag && Text(id) == text) return id;
    }
}

std::uint32_t VectorPool::Intern(std::string_view text, const Vec3* values) {
    if ((values_.size() + 1) * 4 > slots_.size() * 3) Grow();
    const std::uint64_t hash = HashText(text);
    const std::size_t mask = slots_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    std::size_t i = hash & mask;
    for (;; i = (i + 1) & mask) {
        const std::uint32_t id = slots_[i];
        if (id == kNoId) break;
        if (slotHashes_[i] == tag && Text(id) == text) return id;
    }
    const auto id = static_cast<std::uint32_t>(values_.size());
    arena_.append(text.data(), text.size());
    offsets_.push_back(arena_.size());
    values_.push_back(values ? *values : SplitVector(text));
    slots_[i] = id;
    slotHashes_[i] = tag;
    return id;
}

void VectorPool::Grow() {
    const std::size_t size = slots_.empty() ? 1024 : slots_.size() * 2;
    slots_.release();
    slotHashes_.release();
    slots_.assign(size, kNoId);
    slotHashes_.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::uint32_t id = 0; id < values_.size(); ++id) {
        const std::uint64_t hash = HashText(Text(id));
        std::size_t i = hash & mask;
        while (slots_[i] != kNoId) i = (i + 1) & mask;
        slots_[i] = id;
        slotHashes_[i] = static_cast<std::uint32_t>(hash >> 32);
    }
}

void VectorPool::Clear() {
    arena_.release();
    offsets_.release();
    offsets_.push_back(0);
    values_.release();
    slots_.release();
    slotHashes_.release();
}

std::size_t VectorPool::MemoryBytes() const {
    return arena_.capacity() + offsets_.capacity() * sizeof(std::uint64_t) +
           values_.capacity() * sizeof(Vec3) + slots_.capacity() * 4 + slotHashes_.capacity() * 4;
}

}  // namespace polyknit
