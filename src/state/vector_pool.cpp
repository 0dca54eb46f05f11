#include "state/vector_pool.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <mutex>
#include <utility>

#include "state/worker_threads.h"
#include "text/format.h"

namespace polyknit {

namespace {

constexpr std::uint64_t kEmptySlot = ~std::uint64_t{0};

std::uint64_t Bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A multiply-xorshift finaliser of the SplitMix64 / Murmur3 fmix64 kind (xorshift 32,
// multiply by an odd constant, xorshift 32): every input bit reaches the upper half, from
// which the slot index and the check bits are taken.
std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    h ^= h >> 32;
    return h;
}

// The hash of a decimal text's digits: each component's digits times its own odd 64-bit
// constant (the golden ratio of Fibonacci hashing, two xxHash64 primes), rotated apart, xored
// with the decimal counts and signs, then mixed by Mix. It suffices because every match is checked
// against the numbers and the decimal counts, so a collision only costs a probe.
std::uint64_t HashDigits(const DecimalDigits& d, std::uint16_t format) {
    const std::uint64_t a = d.digits[0] * 0x9e3779b97f4a7c15ull;
    const std::uint64_t b = d.digits[1] * 0xc2b2ae3d27d4eb4full;
    const std::uint64_t c = d.digits[2] * 0x165667b19e3779f9ull;
    return Mix(a ^ ((b << 21) | (b >> 43)) ^ ((c << 42) | (c >> 22)) ^
               (static_cast<std::uint64_t>(format) << 3) ^ d.negative);
}

// The digits of a decimal text's numbers, given back exactly (see ExactDigits).
DecimalDigits DigitsOf(const Vec3& values, std::uint16_t format) {
    const double v[3] = {values.x, values.y, values.z};
    DecimalDigits d{};
    for (int c = 0; c < 3; ++c) {
        d.digits[c] =
            ExactDigits(v[c] < 0 ? -v[c] : v[c], (static_cast<unsigned>(format) >> (5 * c)) & 31u);
        if (v[c] < 0) d.negative |= 1u << c;
    }
    return d;
}

std::uint64_t HashKey(const Vec3& key, std::uint16_t format) {
    return HashDigits(DigitsOf(key, format), format);
}

// The hash of a text kept as it is: FNV-1a (offset basis and prime of the 64-bit FNV) taken a
// word of 8 bytes at a time, with an xorshift per word so that the high bits reach the low
// ones, seeded with the length and finished with Mix. Kept texts are few (only texts that are
// no decimal texts) and every match is compared with the whole text, so it suffices.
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
    return Mix((h ^ w) * 0x100000001b3ull);
}

// A slot: the upper half of the hash above the id. The slot index comes from those same
// bits, so growing re-sorts the slots without hashing a text or its numbers again.
constexpr std::uint64_t kHashBits = 0xFFFFFFFF00000000ull;

std::uint64_t Slot(std::uint64_t hash, std::uint32_t id) { return (hash & kHashBits) | id; }

std::size_t SlotIndex(std::uint64_t hash, std::size_t mask) { return (hash >> 32) & mask; }

// Linear probing from the index the hash names: the first index whose slot is empty or for
// which `same(slot)` holds. The table is never full (it grows at three quarters).
template <class Same>
inline std::size_t FirstSlot(const PodVector<std::uint64_t>& slots, std::uint64_t hash,
                             Same&& same) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = SlotIndex(hash, mask);; i = (i + 1) & mask) {
        const std::uint64_t slot = slots[i];
        if (slot == kEmptySlot || same(slot)) return i;
    }
}

bool SameKey(const Vec3& a, const Vec3& b) {
    return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.z) == Bits(b.z);
}

// A zero of either sign is the text "0.0", which stands for +0.
double Normalised(double v) { return v == 0 ? 0.0 : v; }

// One component of a decimal text at `p`: a plain decimal, and below 1 the exponent "e-XX"
// that moves its point; gives its number and count of decimals and the position after it, or
// nullptr when the characters there are not of that form. Which forms are canonical the
// caller checks by writing the text again. The text goes on to a ">" at or after `end`.
const char* ReadDecimalComponent(const char* p, const char* end, double& value,
                                 unsigned& decimals) {
    PlainDecimal number;
    const char* q = ParsePlainDecimal(p, number);
    if (q == nullptr) return nullptr;
    decimals = number.decimals;
    if (q < end && *q == 'e') {  // d.ddd e-XX
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (end - q < 4 || q[1] != '-' || !digit(q[2]) || !digit(q[3])) return nullptr;
        decimals += static_cast<unsigned>((q[2] - '0') * 10 + (q[3] - '0'));
        if (decimals > kMaxExactPowerOfTen) return nullptr;
        q += 4;
    }
    value = ClingerFastPath(number.digits, decimals);
    if (number.negative) value = -value;
    return q;
}

// A component of a decimal text laid out for writing.
DecimalLayout LayOut(double v, unsigned decimals) {
    return LayOutDecimal(ExactDigits(v < 0 ? -v : v, decimals), decimals, v < 0);
}

// The part t of n things shared among `parts`: [begin, end).
std::size_t PartBegin(std::size_t n, int parts, int t) {
    return n * static_cast<std::size_t>(t) / static_cast<std::size_t>(parts);
}

}  // namespace

bool DecimalForm(std::string_view text, Vec3& values, std::uint16_t& decimals) {
    // The ">" at the end stops the component reader before the end of the text.
    if (text.size() < 2 || text[0] != '<' || text.back() != '>') return false;
    double v[3];
    unsigned d[3];
    const char* const end = text.data() + text.size() - 1;
    const char* p = text.data() + 1;
    for (int c = 0; c < 3; ++c) {
        if (c > 0) {
            if (end - p < 2 || p[0] != ',' || p[1] != ' ') return false;
            p += 2;
        }
        p = ReadDecimalComponent(p, end, v[c], d[c]);
        if (p == nullptr) return false;
    }
    if (p != end) return false;
    values = {v[0], v[1], v[2]};
    decimals = VectorPool::PackDecimals(d[0], d[1], d[2]);
    // The numbers must give back exactly these characters ("1.0e+00", "1.50" or "-0.0", say,
    // do not).
    char again[VectorPool::kMaxText];
    const std::size_t length = WriteDecimalText(values, decimals, again);
    return std::string_view(again, length) == text;
}

std::size_t WriteDecimalText(const Vec3& values, std::uint16_t decimals, char* out) {
    const DecimalLayout x = LayOut(values.x, decimals & 31u);
    const DecimalLayout y = LayOut(values.y, (decimals >> 5) & 31u);
    const DecimalLayout z = LayOut(values.z, (decimals >> 10) & 31u);
    char* const yAt = out + 1 + x.length + 2;
    char* const zAt = yAt + y.length + 2;
    char* const end = zAt + z.length;
    out[0] = '<';
    PutDecimal(x, out + 1);
    yAt[-2] = ',';
    yAt[-1] = ' ';
    PutDecimal(y, yAt);
    zAt[-2] = ',';
    zAt[-1] = ' ';
    PutDecimal(z, zAt);
    *end = '>';
    return static_cast<std::size_t>(end + 1 - out);
}

std::uint32_t VectorPool::Intern(std::string_view text) {
    Vec3 key;
    std::uint16_t decimals = 0;
    if (DecimalForm(text, key, decimals))
        return InternKey(key, decimals, {}, HashKey(key, decimals));
    return InternKey(Vec3{}, kTextKept, text, HashText(text));
}

std::uint32_t VectorPool::InternDecimal(const Vec3& values, std::uint16_t decimals) {
    const Vec3 key{Normalised(values.x), Normalised(values.y), Normalised(values.z)};
    return InternKey(key, decimals, {}, HashKey(key, decimals));
}

std::uint32_t VectorPool::InternCanonical(const Vec3& values) {
    const double v[3] = {values.x, values.y, values.z};
    DecimalDigits digits{};
    unsigned decimals[3];
    double key[3];
    for (int c = 0; c < 3; ++c) {
        if (!CanonicalDecimal(v[c], digits.digits[c], decimals[c])) {
            char text[kMaxText];
            return Intern(
                std::string_view(text, WriteCanonicalVector(values.x, values.y, values.z, text)));
        }
        // The numbers the text stands for, as DecimalForm reads them: "0.0" is +0.
        key[c] = ClingerFastPath(digits.digits[c], decimals[c]);
        if (digits.digits[c] != 0 && v[c] < 0) {
            key[c] = -key[c];
            digits.negative |= 1u << c;
        }
    }
    const std::uint16_t format = PackDecimals(decimals[0], decimals[1], decimals[2]);
    return InternKey({key[0], key[1], key[2]}, format, {}, HashDigits(digits, format));
}

std::uint64_t VectorPool::PrepareDecimal(const DecimalDigits& digits,
                                         std::uint16_t decimals) const {
    const std::uint64_t hash = HashDigits(digits, decimals);
    if (!slots_.empty()) __builtin_prefetch(&slots_[SlotIndex(hash, slots_.size() - 1)]);
    return hash;
}

std::uint32_t VectorPool::InternPrepared(const Vec3& values, std::uint16_t decimals,
                                         std::uint64_t hash) {
    const Vec3 key{Normalised(values.x), Normalised(values.y), Normalised(values.z)};
    return InternKey(key, decimals, {}, hash);
}

void VectorPool::Join(const std::vector<Run>& runs, int threads, VectorPool& out,
                      PodVector<std::uint32_t>& ids, bool consume) {
    // The texts are numbered through the runs ("positions"). Every text's place in the joined
    // pool is its first position: the texts are split by their hash bits into shards, each
    // shard finds, in position order, the first position of each of its texts; the first
    // positions are then numbered in order, which is the order interning them would give.
    threads = std::max(1, threads);
    std::vector<std::size_t> starts(runs.size() + 1, 0);
    for (std::size_t r = 0; r < runs.size(); ++r) starts[r + 1] = starts[r] + runs[r].count;
    const std::size_t n = starts.back();
    out.Clear();
    ids.release();
    if (n == 0) return;
    // The run of position p: from the run where p's block of positions starts, the few runs
    // that start within the block (a shard's comparisons ask for it twice each, too often for
    // a search through all the runs).
    constexpr unsigned kBlockBits = 12;
    std::vector<std::uint32_t> blockRun((n >> kBlockBits) + 1);
    for (std::size_t b = 0, r = 0; b < blockRun.size(); ++b) {
        while (r + 1 < runs.size() && starts[r + 1] <= b << kBlockBits) ++r;
        blockRun[b] = static_cast<std::uint32_t>(r);
    }
    const auto runOf = [&](std::size_t p) {
        std::size_t r = blockRun[p >> kBlockBits];
        while (starts[r + 1] <= p) ++r;
        return r;
    };

    // The hash bits of every text of every pool: kept by the pool (DropTable), or taken from
    // its slots.
    std::vector<VectorPool*> pools;
    std::vector<std::size_t> poolOf(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const auto at = std::find(pools.begin(), pools.end(), runs[r].pool);
        poolOf[r] = static_cast<std::size_t>(at - pools.begin());
        if (at == pools.end()) pools.push_back(runs[r].pool);
    }
    std::vector<PodVector<std::uint32_t>> poolHashes(pools.size());
    std::atomic<std::size_t> nextPool{0};
    RunOnThreads(threads, [&](int) {
        for (std::size_t k; (k = nextPool++) < pools.size();) {
            const VectorPool& pool = *pools[k];
            if (pool.slots_.empty()) continue;
            poolHashes[k].resize_for_overwrite(pool.Size());  // every text has a slot
            for (const std::uint64_t slot : pool.slots_)
                if (slot != kEmptySlot)
                    poolHashes[k][static_cast<std::uint32_t>(slot)] =
                        static_cast<std::uint32_t>(slot >> 32);
        }
    });
    std::vector<const std::uint32_t*> runHashes(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const VectorPool& pool = *pools[poolOf[r]];
        const PodVector<std::uint32_t>& hashes =
            pool.slots_.empty() ? pool.hashBits_ : poolHashes[poolOf[r]];
        assert(hashes.size() == pool.Size());
        runHashes[r] = hashes.data() + runs[r].first;
    }

    // The positions of each shard, in order, each with its hash bits (so that a shard is read
    // front to back): counted and placed by parts of the positions.
    constexpr unsigned kShardBits = 8;
    constexpr std::size_t kShards = std::size_t{1} << kShardBits;
    const auto hashAt = [&](std::size_t p, std::size_t r) { return runHashes[r][p - starts[r]]; };
    std::vector<std::size_t> counts(static_cast<std::size_t>(threads) * kShards, 0);
    const auto forPart = [&](int t, const auto& each) {
        const std::size_t begin = PartBegin(n, threads, t);
        const std::size_t end = PartBegin(n, threads, t + 1);
        if (begin == end) return;
        for (std::size_t r = runOf(begin), p = begin; p < end; ++r) {
            const std::size_t until = std::min(end, starts[r + 1]);
            for (; p < until; ++p) each(p, r);
        }
    };
    RunOnThreads(threads, [&](int t) {
        std::size_t* count = counts.data() + static_cast<std::size_t>(t) * kShards;
        forPart(t,
                [&](std::size_t p, std::size_t r) { ++count[hashAt(p, r) >> (32 - kShardBits)]; });
    });
    std::vector<std::size_t> shardStart(kShards + 1, 0);
    std::vector<std::size_t> offsets(counts.size());
    {
        std::size_t at = 0;
        for (std::size_t s = 0; s < kShards; ++s) {
            shardStart[s] = at;
            for (int t = 0; t < threads; ++t) {
                offsets[static_cast<std::size_t>(t) * kShards + s] = at;
                at += counts[static_cast<std::size_t>(t) * kShards + s];
            }
        }
        shardStart[kShards] = at;
    }
    PodVector<std::uint64_t> byShard;  // hash bits above the position; each written below
    byShard.reserve(n);
    byShard.AdviseLargePages();
    byShard.resize_for_overwrite(n);
    RunOnThreads(threads, [&](int t) {
        std::size_t* offset = offsets.data() + static_cast<std::size_t>(t) * kShards;
        forPart(t, [&](std::size_t p, std::size_t r) {
            const std::uint32_t h = hashAt(p, r);
            byShard[offset[h >> (32 - kShardBits)]++] = std::uint64_t{h} << 32 | p;
        });
    });
    // The hash bits are in the shards now; the pools' tables and kept bits are not read again.
    poolHashes.clear();
    if (consume) {
        for (VectorPool* pool : pools) {
            pool->slots_.release();
            pool->hashBits_.release();
        }
    }

    // Each shard: the first position of every text, by an open-addressing table of its
    // entries (hash bits above position + 1; 0 is empty).
    const auto sameText = [&](std::size_t p, std::size_t q) {
        const std::size_t rp = runOf(p), rq = runOf(q);
        const VectorPool& a = *runs[rp].pool;
        const VectorPool& b = *runs[rq].pool;
        const auto ip = static_cast<std::uint32_t>(runs[rp].first + (p - starts[rp]));
        const auto iq = static_cast<std::uint32_t>(runs[rq].first + (q - starts[rq]));
        if (a.formats_[ip] != b.formats_[iq]) return false;
        if (a.formats_[ip] == kTextKept) return a.KeptText(ip) == b.KeptText(iq);
        return SameKey(a.values_[ip], b.values_[iq]);
    };
    // Each position its own first, until a shard finds the text at an earlier one: most texts
    // are met in one run only, so few positions are written out of order.
    PodVector<std::uint32_t> firstOf;
    firstOf.reserve(n);
    firstOf.AdviseLargePages();
    RunOnThreads(threads, [&](int t) {
        std::uint32_t* const rows = firstOf.data();
        for (std::size_t p = PartBegin(n, threads, t); p < PartBegin(n, threads, t + 1); ++p)
            rows[p] = static_cast<std::uint32_t>(p);
    });
    firstOf.resize_for_overwrite(n);
    std::atomic<std::size_t> nextShard{0};
    RunOnThreads(threads, [&](int) {
        PodVector<std::uint64_t> table;
        for (std::size_t s; (s = nextShard++) < kShards;) {
            const std::size_t count = shardStart[s + 1] - shardStart[s];
            if (count == 0) continue;
            std::size_t size = 16;
            while (size < 2 * count) size *= 2;
            table.assign(size, 0);
            const std::size_t mask = size - 1;
            for (std::size_t k = shardStart[s]; k < shardStart[s + 1]; ++k) {
                const std::uint64_t entry = byShard[k];
                const auto p = static_cast<std::uint32_t>(entry);
                const auto h = static_cast<std::uint32_t>(entry >> 32);
                std::size_t i = (h * std::size_t{0x9e3779b1u} >> 7) & mask;
                for (;; i = (i + 1) & mask) {
                    const std::uint64_t held = table[i];
                    if (held == 0) {
                        table[i] = entry + 1;
                        break;
                    }
                    const auto q = static_cast<std::uint32_t>(held) - 1;
                    if ((held >> 32) == h && sameText(p, q)) {
                        firstOf[p] = q;
                        break;
                    }
                }
            }
        }
    });
    byShard.release();

    // The first positions numbered in order: counted run by run; then each run's texts copied
    // (a run at a time on each thread), and with `consume` each pool emptied as soon as all of
    // its runs are copied, so that the joined texts and all of their sources are not held at
    // once. The joined tables' pages are first touched by the threads that copy into them.
    std::vector<std::size_t> runFirsts(runs.size() + 1, 0);
    std::atomic<std::size_t> nextRun{0};
    RunOnThreads(threads, [&](int) {
        for (std::size_t r; (r = nextRun++) < runs.size();) {
            std::size_t count = 0;
            for (std::size_t p = starts[r]; p < starts[r + 1]; ++p) count += firstOf[p] == p;
            runFirsts[r + 1] = count;
        }
    });
    for (std::size_t r = 1; r < runFirsts.size(); ++r) runFirsts[r] += runFirsts[r - 1];
    const std::size_t distinct = runFirsts.back();
    out.values_.reserve(distinct);
    out.values_.AdviseLargePages();
    out.values_.resize_for_overwrite(distinct);
    out.formats_.reserve(distinct);
    out.formats_.resize_for_overwrite(distinct);
    ids.reserve(n);
    ids.AdviseLargePages();
    ids.resize_for_overwrite(n);
    std::vector<std::size_t> runsLeft(pools.size(), 0);
    for (const std::size_t k : poolOf) ++runsLeft[k];
    std::mutex poolsMutex;
    // The texts kept as they are, with their joined ids, by run.
    std::vector<std::vector<std::pair<std::uint32_t, std::string>>> kept(runs.size());
    nextRun = 0;
    RunOnThreads(threads, [&](int) {
        for (std::size_t r; (r = nextRun++) < runs.size();) {
            const VectorPool& pool = *runs[r].pool;
            auto next = static_cast<std::uint32_t>(runFirsts[r]);
            for (std::size_t p = starts[r]; p < starts[r + 1]; ++p) {
                if (firstOf[p] != p) continue;
                const auto id = static_cast<std::uint32_t>(runs[r].first + (p - starts[r]));
                const std::uint16_t format = pool.formats_[id];
                out.values_[next] = pool.values_[id];
                out.formats_[next] = format;
                if (format == kTextKept) kept[r].emplace_back(next, pool.KeptText(id));
                ids[p] = next++;
            }
            if (!consume) continue;
            const std::lock_guard<std::mutex> lock(poolsMutex);
            if (--runsLeft[poolOf[r]] == 0) pools[poolOf[r]]->Clear();
        }
    });
    RunOnThreads(threads, [&](int t) {
        for (std::size_t p = PartBegin(n, threads, t); p < PartBegin(n, threads, t + 1); ++p)
            if (firstOf[p] != p) ids[p] = ids[firstOf[p]];
    });

    // The texts kept as they are, in id order (the runs' ids follow each other).
    for (const auto& run : kept) {
        for (const auto& [id, text] : run) {
            if (out.keptOffsets_.empty()) out.keptOffsets_.push_back(0);
            out.keptIds_.push_back(id);
            out.keptArena_.append(text.data(), text.size());
            out.keptOffsets_.push_back(out.keptArena_.size());
        }
    }
    // The table is made when a text is next interned (Grow): a scan's pool is mostly only
    // read from here on, and the table would be a quarter of its memory.
}

void VectorPool::DropTable() {
    if (slots_.empty()) return;
    hashBits_.reserve(values_.size());
    hashBits_.resize_for_overwrite(values_.size());  // every text has a slot
    for (const std::uint64_t slot : slots_)
        if (slot != kEmptySlot)
            hashBits_[static_cast<std::uint32_t>(slot)] = static_cast<std::uint32_t>(slot >> 32);
    slots_.release();
}

std::uint32_t VectorPool::Find(std::string_view text) const {
    Vec3 key;
    std::uint16_t decimals = 0;
    const bool decimal = DecimalForm(text, key, decimals);
    if (slots_.empty()) {
        // No table yet (a joined pool): the texts one by one.
        for (std::size_t k = 0; k < values_.size(); ++k) {
            const auto id = static_cast<std::uint32_t>(k);
            if (decimal ? formats_[k] == decimals && SameKey(values_[k], key)
                        : formats_[k] == kTextKept && KeptText(id) == text)
                return id;
        }
        return kNoId;
    }
    if (decimal) return FindKey(key, decimals, {}, HashKey(key, decimals));
    return FindKey(Vec3{}, kTextKept, text, HashText(text));
}

std::size_t VectorPool::Probe(const Vec3& key, std::uint16_t format, std::string_view text,
                              std::uint64_t hash) const {
    const std::uint64_t want = Slot(hash, 0);
    return FirstSlot(slots_, hash, [&](std::uint64_t slot) {
        if ((slot & kHashBits) != want) return false;
        const auto id = static_cast<std::uint32_t>(slot);
        if (formats_[id] != format) return false;
        return format == kTextKept ? KeptText(id) == text : SameKey(values_[id], key);
    });
}

std::uint32_t VectorPool::FindKey(const Vec3& key, std::uint16_t format, std::string_view text,
                                  std::uint64_t hash) const {
    const std::uint64_t slot = slots_[Probe(key, format, text, hash)];
    return slot == kEmptySlot ? kNoId : static_cast<std::uint32_t>(slot);
}

std::uint32_t VectorPool::InternKey(const Vec3& key, std::uint16_t format, std::string_view text,
                                    std::uint64_t hash) {
    if ((values_.size() + 1) * 4 > slots_.size() * 3) Grow();
    const std::size_t i = Probe(key, format, text, hash);
    if (slots_[i] != kEmptySlot) return static_cast<std::uint32_t>(slots_[i]);
    const auto id = static_cast<std::uint32_t>(values_.size());
    if (format == kTextKept) {
        assert(text.size() <= kMaxText);  // WriteText's room
        if (keptOffsets_.empty()) keptOffsets_.push_back(0);
        keptIds_.push_back(id);
        keptArena_.append(text.data(), text.size());
        keptOffsets_.push_back(keptArena_.size());
        values_.push_back(SplitVector(text));
    } else {
        values_.push_back(key);
    }
    formats_.push_back(format);
    slots_[i] = Slot(hash, id);
    return id;
}

std::string_view VectorPool::KeptText(std::uint32_t id) const {
    const auto at = std::lower_bound(keptIds_.begin(), keptIds_.end(), id) - keptIds_.begin();
    const auto k = static_cast<std::size_t>(at);
    return {keptArena_.data() + keptOffsets_[k], keptOffsets_[k + 1] - keptOffsets_[k]};
}

char* VectorPool::WriteText(std::uint32_t id, char* out) const {
    const std::uint16_t format = formats_[id];
    if (format == kTextKept) {
        const std::string_view kept = KeptText(id);
        std::memcpy(out, kept.data(), kept.size());
        return out + kept.size();
    }
    return out + WriteDecimalText(values_[id], format, out);
}

std::string VectorPool::Text(std::uint32_t id) const {
    char buffer[kMaxText];
    return std::string(buffer, static_cast<std::size_t>(WriteText(id, buffer) - buffer));
}

void VectorPool::Grow() {
    if (slots_.empty() && !values_.empty()) {
        // A joined pool's table, made on first need from the texts themselves.
        std::size_t size = 1024;
        while ((values_.size() + 1) * 4 > size * 3) size *= 2;
        slots_.reserve(size);
        slots_.AdviseLargePages();
        slots_.assign(size, kEmptySlot);
        const bool kept = hashBits_.size() == values_.size();
        for (std::size_t k = 0; k < values_.size(); ++k) {
            const auto id = static_cast<std::uint32_t>(k);
            const std::uint64_t hash = kept ? std::uint64_t{hashBits_[k]} << 32
                                       : formats_[k] == kTextKept
                                           ? HashText(KeptText(id))
                                           : HashKey(values_[k], formats_[k]);
            slots_[FirstSlot(slots_, hash, [](std::uint64_t) { return false; })] = Slot(hash, id);
        }
        hashBits_.release();
        return;
    }
    const std::size_t size = slots_.empty() ? 1024 : slots_.size() * 2;
    PodVector<std::uint64_t> old;
    old.swap(slots_);
    slots_.reserve(size);
    slots_.AdviseLargePages();
    slots_.assign(size, kEmptySlot);
    for (const std::uint64_t slot : old)
        if (slot != kEmptySlot)
            slots_[FirstSlot(slots_, slot, [](std::uint64_t) { return false; })] = slot;
}

void VectorPool::ReserveTable(std::size_t count) {
    if (!values_.empty() || !slots_.empty() || count < 1024 || (count & (count - 1)) != 0) return;
    slots_.reserve(count);
    slots_.AdviseLargePages();
    slots_.assign(count, kEmptySlot);
}

void VectorPool::Clear() {
    values_.release();
    formats_.release();
    slots_.release();
    keptIds_.release();
    keptOffsets_.release();
    keptArena_.release();
    hashBits_.release();
}

std::size_t VectorPool::MemoryBytes() const {
    return values_.capacity() * sizeof(Vec3) + formats_.capacity() * sizeof(std::uint16_t) +
           slots_.capacity() * sizeof(std::uint64_t) + keptIds_.capacity() * 4 +
           keptOffsets_.capacity() * 8 + keptArena_.capacity() + hashBits_.capacity() * 4;
}

}  // namespace polyknit
