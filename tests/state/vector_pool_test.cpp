#include "state/vector_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "scan/readers.h"
#include "text/format.h"

namespace polyknit {
namespace {

// Canonical texts of the kinds the formatting makes: fixed, scientific, long fixed numbers
// beyond 15 significant digits, the rounding that gives "1.0e+00", huge numbers in scientific
// form, zero.
const char* const kTexts[] = {
    "<1.0, -2.5, 3.0>",
    "<7.07107e-01, 0.0, -7.07107e-01>",
    "<5.0e-01, 12.0, 1.0e-05>",
    "<-3.7083, 1.12e-01, 1.401e-01>",
    "<123456789012345.0, 1.0, 2.0>",
    "<1234567890123456.0, 1.0, 2.0>",
    "<12345678.12345679, 0.0, 0.0>",
    "<1.0e+00, 1.0, 1.0>",
    "<1.2345678e-20, 9.99999999e-01, 1.0e-22>",
    "<1.0e-23, 0.0, 0.0>",
    "<100000000000000000000.0, -1.5, 99.99999999>",
    "<1.79769313e+308, -1.0e+21, 1.5e-10>",
    "<0.0, 0.0, 0.0>",
};

TEST(VectorPool, GivesBackEveryTextAndOneIdPerText) {
    VectorPool pool;
    std::vector<std::uint32_t> ids;
    for (const char* text : kTexts) ids.push_back(pool.Intern(text));
    ASSERT_EQ(pool.Size(), std::size(kTexts));
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        EXPECT_EQ(ids[i], i);
        EXPECT_EQ(pool.Text(ids[i]), kTexts[i]);
        EXPECT_EQ(pool.Intern(kTexts[i]), ids[i]) << kTexts[i];
        EXPECT_EQ(pool.Find(kTexts[i]), ids[i]) << kTexts[i];
        const Vec3 split = SplitVector(kTexts[i]);
        EXPECT_EQ(pool.Values(ids[i]).x, split.x) << kTexts[i];
        EXPECT_EQ(pool.Values(ids[i]).y, split.y) << kTexts[i];
        EXPECT_EQ(pool.Values(ids[i]).z, split.z) << kTexts[i];
    }
    EXPECT_EQ(pool.Find("<2.0, 2.0, 2.0>"), VectorPool::kNoId);
    pool.Clear();
    EXPECT_EQ(pool.Size(), 0u);
    EXPECT_EQ(pool.Find(kTexts[0]), VectorPool::kNoId);
}

// Texts that stand for the same numbers but are not the same text stay apart: the pool
// compares texts, not numbers.
TEST(VectorPool, KeepsTextsOfEqualNumbersApart) {
    VectorPool pool;
    const std::uint32_t a = pool.Intern("<1.0, 0.0, 0.0>");
    const std::uint32_t b = pool.Intern("<1.00, 0.0, 0.0>");
    const std::uint32_t c = pool.Intern("<1.0e+00, 0.0, 0.0>");
    const std::uint32_t d = pool.Intern("<-0.0, 0.0, 0.0>");
    const std::uint32_t e = pool.Intern("<0.0, 0.0, 0.0>");
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(b, c);
    EXPECT_NE(d, e);
    EXPECT_EQ(pool.Text(b), "<1.00, 0.0, 0.0>");
    EXPECT_EQ(pool.Text(c), "<1.0e+00, 0.0, 0.0>");
    EXPECT_EQ(pool.Text(d), "<-0.0, 0.0, 0.0>");
}

// The scanner's way in (numbers and decimal counts) meets the text's way in at the same id.
TEST(VectorPool, DecimalTextsMeetTheirTexts) {
    VectorPool pool;
    const std::uint32_t id =
        pool.InternDecimal({-3.7083, 0.112, -0.0}, VectorPool::PackDecimals(4, 3, 0));
    EXPECT_EQ(pool.Text(id), "<-3.7083, 1.12e-01, 0.0>");
    EXPECT_EQ(pool.Intern("<-3.7083, 1.12e-01, 0.0>"), id);
    EXPECT_EQ(pool.Values(id).z, 0.0);
    EXPECT_FALSE(std::signbit(pool.Values(id).z));
    DecimalDigits digits{{37083, 112, 0}, 1u};
    const std::uint64_t hash = pool.PrepareDecimal(digits, VectorPool::PackDecimals(4, 3, 0));
    EXPECT_EQ(pool.InternPrepared({-3.7083, 0.112, 0.0}, VectorPool::PackDecimals(4, 3, 0), hash),
              id);
    EXPECT_EQ(pool.Size(), 1u);
}

// Random canonical texts, many of them repeated, interned and written back while the table
// grows: every text keeps its id and its characters.
TEST(VectorPool, RoundTripsRandomCanonicalTextsThroughGrowth) {
    std::mt19937_64 random(11);
    const auto number = [&] {
        switch (random() % 6) {
            case 0:
                return 0.0;
            case 1:
                return static_cast<double>(static_cast<std::int64_t>(random() % 2000001) -
                                           1000000) /
                       10000;
            case 2:
                return std::ldexp(static_cast<double>(random() % 1000000),
                                  -static_cast<int>(random() % 60));
            case 3:
                return -static_cast<double>(random() % 1000) / 1000;
            case 4:
                return static_cast<double>(random()) * 1e-3;
            default:
                return std::ldexp(static_cast<double>(random() >> 11),
                                  static_cast<int>(random() % 200) - 100);
        }
    };
    VectorPool pool;
    // A pool whose table was made at its full size at once gives the same ids; a table asked
    // for once there are texts is not made.
    VectorPool reserved;
    reserved.ReserveTable(1 << 15);
    ASSERT_EQ(reserved.TableSlots(), std::size_t{1} << 15);
    std::vector<std::string> texts;
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        if (!texts.empty() && random() % 3 == 0) {
            text = texts[random() % texts.size()];
        } else {
            text = CanonicalVector(number(), number(), number());
        }
        const std::uint32_t id = pool.Intern(text);
        ASSERT_EQ(reserved.Intern(text), id) << i;
        texts.push_back(text);
        ids.push_back(id);
    }
    const std::size_t slots = pool.TableSlots();
    pool.ReserveTable(slots * 4);
    EXPECT_EQ(pool.TableSlots(), slots);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(pool.Text(ids[i]), texts[i]);
        ASSERT_EQ(pool.Find(texts[i]), ids[i]);
        char buffer[VectorPool::kMaxText];
        const char* end = pool.WriteText(ids[i], buffer);
        ASSERT_EQ(std::string(static_cast<const char*>(buffer), end), texts[i]);
    }
}

// Interning a vector by its numbers (InternCanonical) against interning its canonical text:
// the same ids in the same order, the same texts and numbers, bit for bit; and a component is
// found from its digits exactly where its text is a decimal text. The numbers are of every
// kind the canonical form has (fixed, scientific, beyond 15 digits, rounding to "1.0e+00",
// huge, tiny, not finite) and the face normals of triangles of plain decimals.
TEST(VectorPool, InternCanonicalMeetsTheTextOfItsNumbers) {
    std::mt19937_64 random(23);
    const auto decimal = [&](int places) {
        return static_cast<double>(static_cast<std::int64_t>(random() % 200001) - 100000) /
               std::pow(10.0, places);
    };
    const auto number = [&]() -> double {
        switch (random() % 9) {
            case 0:
                return 0.0;
            case 1:
                return -0.0;
            case 2:
                return decimal(4);
            case 3:
                return std::ldexp(static_cast<double>(random() >> 11),
                                  static_cast<int>(random() % 160) - 120);
            case 4:
                return (1 - std::ldexp(static_cast<double>(random() % 64), -53)) *
                       (random() % 2 ? 1 : -1);  // just below 1
            case 5: {
                const double edges[] = {1e21,
                                        std::nextafter(1e21, 0.0),
                                        1e15,
                                        1e-22,
                                        1.5e-23,
                                        std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::quiet_NaN(),
                                        9.999999995,
                                        0.9999999995};
                return edges[random() % std::size(edges)];
            }
            default: {  // a face normal: (b - a) x (c - a), as the scanner takes it
                const int places = static_cast<int>(random() % 9);
                const double a[3] = {decimal(places), decimal(places), decimal(places)};
                const double b[3] = {decimal(places), decimal(places), decimal(places)};
                const double c[3] = {decimal(places), decimal(places), decimal(places)};
                const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                switch (random() % 3) {
                    case 0:
                        return u[1] * v[2] - u[2] * v[1];
                    case 1:
                        return u[2] * v[0] - u[0] * v[2];
                    default:
                        return u[0] * v[1] - u[1] * v[0];
                }
            }
        }
    };
    VectorPool byNumbers;
    VectorPool byText;
    std::vector<Vec3> seen;
    for (int i = 0; i < 200000; ++i) {
        Vec3 v{number(), number(), number()};
        if (!seen.empty() && random() % 4 == 0) v = seen[random() % seen.size()];
        seen.push_back(v);
        const std::string text = CanonicalVector(v.x, v.y, v.z);
        const std::uint32_t id = byNumbers.InternCanonical(v);
        ASSERT_EQ(id, byText.Intern(text)) << text;
        ASSERT_EQ(byNumbers.Text(id), text);
        const Vec3& a = byNumbers.Values(id);
        const Vec3& b = byText.Values(id);
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << text;
        for (const double c : {v.x, v.y, v.z}) {
            std::uint64_t digits = 0;
            unsigned decimals = 0;
            Vec3 values;
            std::uint16_t format = 0;
            const std::string one = "<" + CanonicalNumber(c) + ", 0.0, 0.0>";
            ASSERT_EQ(CanonicalDecimal(c, digits, decimals), DecimalForm(one, values, format))
                << one;
        }
    }
    EXPECT_EQ(byNumbers.Size(), byText.Size());
}

// Texts spread over several pools, joined run after run by several threads: the pool that
// interning them one by one in that order makes, id for id (decimal and kept texts, texts met
// again in later pools and in later runs of the same pool); the same from pools that gave up
// their tables (DropTable), and consumed by the join, as the scan joins its chunks' pools.
TEST(VectorPool, JoinGivesThePoolOfInterningInOrder) {
    std::mt19937_64 random(5);
    std::vector<std::string> known(kTexts, kTexts + std::size(kTexts));
    for (int k = 0; k < 3000; ++k) {
        known.push_back(CanonicalVector(static_cast<double>(random() % 4000) / 8,
                                        -static_cast<double>(random() % 50),
                                        static_cast<double>(random() % 7) * 1e-9));
    }
    for (const auto& [threads, consume] :
         {std::pair{1, false}, std::pair{3, false}, std::pair{8, false}, std::pair{3, true},
          std::pair{8, true}}) {
        VectorPool pools[4];
        std::vector<std::vector<std::string>> given(4);  // each pool's texts, by id
        for (int k = 0; k < 12000; ++k) {
            const auto p = static_cast<std::size_t>(random() % 4);
            const std::string& text = known[random() % known.size()];
            if (pools[p].Intern(text) == given[p].size()) given[p].push_back(text);
        }
        // Pool 0 in three runs around the others, as the scan joins its own texts.
        const auto third = static_cast<std::uint32_t>(pools[0].Size() / 3);
        const auto size0 = static_cast<std::uint32_t>(pools[0].Size());
        const std::vector<VectorPool::Run> runs = {
            {&pools[0], 0, third},
            {&pools[1], 0, static_cast<std::uint32_t>(pools[1].Size())},
            {&pools[0], third, third},
            {&pools[2], 0, static_cast<std::uint32_t>(pools[2].Size())},
            {&pools[3], 0, static_cast<std::uint32_t>(pools[3].Size())},
            {&pools[0], 2 * third, size0 - 2 * third}};
        VectorPool expected;
        std::vector<std::uint32_t> expectedIds;
        for (const VectorPool::Run& run : runs) {
            const auto p = static_cast<std::size_t>(run.pool - pools);
            for (std::uint32_t k = run.first; k < run.first + run.count; ++k)
                expectedIds.push_back(expected.Intern(given[p][k]));
        }
        if (consume) {
            pools[1].DropTable();
            pools[3].DropTable();
            // A pool without its table makes it again from the kept hash bits.
            VectorPool again = pools[1];
            for (std::uint32_t k = 0; k < given[1].size(); ++k)
                ASSERT_EQ(again.Intern(given[1][k]), k);
            EXPECT_EQ(again.Size(), given[1].size());
        }
        VectorPool joined;
        PodVector<std::uint32_t> ids;
        VectorPool::Join(runs, threads, joined, ids, consume);
        if (consume) {
            for (const VectorPool& pool : pools) EXPECT_EQ(pool.Size(), 0u);
        }
        ASSERT_EQ(joined.Size(), expected.Size()) << threads;
        ASSERT_EQ(ids.size(), expectedIds.size()) << threads;
        for (std::size_t k = 0; k < expectedIds.size(); ++k) ASSERT_EQ(ids[k], expectedIds[k]) << k;
        for (std::uint32_t id = 0; id < expected.Size(); ++id) {
            ASSERT_EQ(joined.Text(id), expected.Text(id)) << id;
            ASSERT_EQ(joined.Find(expected.Text(id)), id);
        }
        EXPECT_EQ(joined.Find("<9.0, 9.0, 9.0>"), VectorPool::kNoId);
        // And it goes on as a pool does: its table, made when a text is first interned, finds
        // every text it holds.
        EXPECT_EQ(joined.Intern("<9.0, 9.0, 9.0>"), expected.Intern("<9.0, 9.0, 9.0>"));
        for (std::uint32_t id = 0; id < expected.Size(); ++id) {
            ASSERT_EQ(joined.Intern(expected.Text(id)), id);
            ASSERT_EQ(joined.Find(expected.Text(id)), id);
        }
        EXPECT_EQ(joined.Size(), expected.Size());
    }
}

}  // namespace
}  // namespace polyknit
