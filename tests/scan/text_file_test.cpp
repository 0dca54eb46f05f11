/*
 * Checks line reading, line counting, committed writing and small file queries on real files in
 * temporary directories. AllLines drives a TextReader to the end and returns the texts together
 * with the final line number, which the line tests compare with CountLines on the same path, so
 * the two counts check each other. The writer tests read the target before and after Commit and
 * count directory entries, to show that no stray file stays behind.
 */
#include "scan/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "support/recording_controls.h"

namespace polyknit {
namespace {

using test::ReadWholeFile;
using test::TempDir;

std::vector<std::string> AllLines(const std::string& path, std::int64_t* lastLine = nullptr) {
    TextReader reader;
    EXPECT_TRUE(reader.Open(path));
    std::vector<std::string> lines;
    while (!reader.AtEndOfStream()) lines.emplace_back(reader.ReadLine());
    // Asked after the last read, so this is the number of line ends passed plus one: "a\nb\nc\n"
    // gives three texts but 4 here.
    if (lastLine) *lastLine = reader.Line();
    return lines;
}

struct LineCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
    // Not the size of lines: an empty file has no lines yet counts 1, and a text that finishes
    // with a line end counts one more than it has lines.
    std::int64_t lineCount;
};

class TextReaderLines : public testing::TestWithParam<LineCase> {};

TEST_P(TextReaderLines, SplitsAndNumbersLines) {
    TempDir dir;
    const std::string path = dir.Write("f.inc", GetParam().content);
    std::int64_t last = 0;
    EXPECT_EQ(AllLines(path, &last), GetParam().lines);
    EXPECT_EQ(last, GetParam().lineCount);
    EXPECT_EQ(CountLines(path), GetParam().lineCount);
}

INSTANTIATE_TEST_SUITE_P(
    LineEnds, TextReaderLines,
    testing::Values(LineCase{"empty", "", {}, 1}, LineCase{"no_line_end", "abc", {"abc"}, 1},
                    LineCase{"three_lf_lines", "a\nb\nc\n", {"a", "b", "c"}, 4},
                    LineCase{"crlf", "a\r\nb\r\n", {"a", "b"}, 3},
                    LineCase{"lone_cr", "a\rb\rc", {"a", "b", "c"}, 3},
                    LineCase{"mixed", "a\r\n\rb\n\nc", {"a", "", "b", "", "c"}, 5},
                    LineCase{"cr_cr_lf", "a\r\r\nb", {"a", "", "b"}, 3}),
    [](const testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

TEST(TextReader, HandlesLineEndsAndLinesAcrossBlocks) {
    // A CR LF split by the reader's block boundary counts once; a line longer than a block is
    // read whole.
    std::string content(1 << 20, 'x');
    content[(1 << 20) - 1] = '\r';
    content += "\nnext\n";
    // The lone CR is the file's last byte, so it must count as a line end with nothing after it to
    // look at: three line ends make the final number 4.
    content += std::string(3 << 20, 'y') + "\r";
    TempDir dir;
    const std::string path = dir.Write("f.inc", content);
    std::int64_t last = 0;
    const auto lines = AllLines(path, &last);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), (1u << 20) - 1);
    EXPECT_EQ(lines[1], "next");
    EXPECT_EQ(lines[2].size(), 3u << 20);
    EXPECT_EQ(last, 4);
}

// The line counter's block-wise count agrees with the reader on every mix of line ends,
// including CR LF pairs split by the 1 MiB read blocks and by its 16-byte steps.
TEST(CountLines, AgreesWithTheReaderOnMixedLineEnds) {
    std::mt19937 random(5);
    const char pieces[] = {'x', 'x', 'x', '\n', '\r'};
    TempDir dir;
    // Empty, a single byte, one 16-byte step with a byte left over, and three whole 1 MiB blocks.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{17}, std::size_t{3 << 20}}) {
        std::string content;
        for (std::size_t i = 0; i < size; ++i) content += pieces[random() % 5];
        // A CR LF astride the first block boundary, and one astride a 16-byte step.
        if (size > (1u << 20)) {
            content[(1 << 20) - 1] = '\r';
            content[1 << 20] = '\n';
            // 48 is 3 * 16, so the CR closes one step and the LF opens the next.
            content[47] = '\r';
            content[48] = '\n';
        }
        const std::string path = dir.Write("mixed.inc", content);
        std::int64_t last = 0;
        AllLines(path, &last);
        EXPECT_EQ(CountLines(path), last) << size;
    }
}

TEST(TextReader, ReportsAMissingFile) {
    TextReader reader;
    std::string error;
    EXPECT_FALSE(reader.Open("/nonexistent/x.inc", &error));
    EXPECT_EQ(error, "No such file or directory");
    TempDir dir;
    // POSIX lets a directory be opened read-only, so Open has to refuse it itself instead of
    // leaving the failure to the first read.
    EXPECT_FALSE(reader.Open(dir.path(), &error));
    EXPECT_EQ(error, "Is a directory");
}

TEST(TextWriter, ReplacesTheTargetOnlyWhenCommitted) {
    TempDir dir;
    const std::string target = dir.Write("out.inc", "previous");
    {
        TextWriter w;
        ASSERT_TRUE(w.Open(target));
        w.WriteLine("first");
        w.WriteBlankLines();
        w.Write(std::string(3 << 20, 'z'));
        EXPECT_EQ(ReadWholeFile(target), "previous");
        // destroyed without Commit: abandoned
    }
    EXPECT_EQ(ReadWholeFile(target), "previous");
    // One entry is the target alone: an abandoned writer must leave no temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    TextWriter w;
    ASSERT_TRUE(w.Open(target));
    w.WriteLine("one");
    w.WriteLine("two");
    ASSERT_TRUE(w.Commit());
    // WriteLine ends lines with CR LF.
    EXPECT_EQ(ReadWholeFile(target), "one\r\ntwo\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(TextWriter, FailsCleanlyWhereItCannotWrite) {
    TempDir dir;
    TextWriter w;
    std::string error;
    EXPECT_FALSE(w.Open(dir.File("missing/out.inc"), &error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(w.Open(dir.path(), &error));
    EXPECT_EQ(error, "Is a directory");
}

TEST(FileAccess, NamesSizesAndCreates) {
    TempDir dir;
    const std::string path = dir.Write("scene.inc", "12345");
    EXPECT_EQ(FileName(path), "scene.inc");
    EXPECT_EQ(FileName("plain"), "plain");
    EXPECT_EQ(FileSize(path), 5);
    EXPECT_FALSE(FileSize(dir.File("nope")).has_value());
    EXPECT_TRUE(FileExists(path));
    // On an existing file this cuts it to nothing: the five bytes are gone in the next check.
    EXPECT_TRUE(CreateEmptyFile(path));
    EXPECT_EQ(FileSize(path), 0);
}

}  // namespace
}  // namespace polyknit
