#include "text/reserved_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace polyknit {
namespace {

// The binary search finds a word only in a list in strict byte order.
TEST(ReservedWords, AreInStrictByteOrder) {
    const auto words = ReservedWords();
    ASSERT_GT(words.size(), 400u);
    EXPECT_TRUE(std::adjacent_find(words.begin(), words.end(),
                                   [](std::string_view a, std::string_view b) { return a >= b; }) ==
                words.end());
}

TEST(ReservedWords, FindsEveryWordAndOnlyTheWholeWordInItsCase) {
    for (const std::string_view word : ReservedWords()) {
        EXPECT_TRUE(IsReservedWord(word)) << word;
        EXPECT_FALSE(IsReservedWord(std::string(word) + "Q")) << word;
    }
    for (const char* word : {"box", "sphere", "camera", "mesh", "mesh2", "x", "y", "z", "texture",
                             "smooth_triangle", "declare", "version", "pi", "aa_level", "yes"})
        EXPECT_TRUE(IsReservedWord(word)) << word;
    // POV-Ray is case-sensitive; the built-in values that POV-Ray 3.7 lets a scene declare are
    // not refused.
    for (const char* word : {"", "Box", "MESH2", "X", "MeshObject", "Gold", "box ", " box",
                             "clock_delta", "image_width", "a", "zz"})
        EXPECT_FALSE(IsReservedWord(word)) << '"' << word << '"';
}

}  // namespace
}  // namespace polyknit
