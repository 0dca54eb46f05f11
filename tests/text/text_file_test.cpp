#include "text/text_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "support/recording_controls.h"

namespace polyknit {
namespace {

using test::ReadWholeFile;
using test::TempDir;

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        names.insert(e.path().filename().string());
    }
    return names;
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// A Unix socket bound at `path`, open while the object lives.
class BoundSocket {
  public:
    explicit BoundSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    }
    ~BoundSocket() { ::close(fd_); }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

  private:
    int fd_;
};

// Where a reader takes its bytes from: a file holding them, or the text in memory.
enum class Source { File, Text };
constexpr Source kSources[] = {Source::File, Source::Text};

const char* SourceName(Source source) { return source == Source::File ? "file" : "text"; }

// A reader open on `content`, from a file of it or from the text itself.
class ReaderOver {
  public:
    ReaderOver(std::string content, Source source) : content_(std::move(content)) {
        if (source == Source::Text) {
            reader.OpenText(content_);
            return;
        }
        dir_.emplace();
        EXPECT_TRUE(reader.Open(dir_->Write("f.inc", content_)).ok());
    }
    TextReader reader;

  private:
    std::string content_;
    std::optional<TempDir> dir_;
};

std::vector<std::string> AllLines(const std::string& content, Source source,
                                  std::int64_t* lastLine = nullptr) {
    ReaderOver over(content, source);
    TextReader& reader = over.reader;
    std::vector<std::string> lines;
    while (!reader.AtEndOfStream()) lines.emplace_back(reader.ReadLine());
    if (lastLine) *lastLine = reader.Line();
    EXPECT_TRUE(reader.ReadStatus().ok());
    return lines;
}

struct LineCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
    std::int64_t lineCount;
};

class TextReaderLines : public testing::TestWithParam<LineCase> {};

TEST_P(TextReaderLines, SplitsAndNumbersLines) {
    for (const Source source : kSources) {
        std::int64_t last = 0;
        EXPECT_EQ(AllLines(GetParam().content, source, &last), GetParam().lines)
            << SourceName(source);
        EXPECT_EQ(last, GetParam().lineCount) << SourceName(source);
    }
}

INSTANTIATE_TEST_SUITE_P(
    LineEnds, TextReaderLines,
    testing::Values(LineCase{"empty", "", {}, 1}, LineCase{"no_line_end", "abc", {"abc"}, 1},
                    LineCase{"three_lf_lines", "a\nb\nc\n", {"a", "b", "c"}, 4},
                    LineCase{"crlf", "a\r\nb\r\n", {"a", "b"}, 3},
                    LineCase{"lone_cr", "a\rb\rc", {"a", "b", "c"}, 3},
                    LineCase{"mixed", "a\r\n\rb\n\nc", {"a", "", "b", "", "c"}, 5},
                    LineCase{"cr_cr_lf", "a\r\r\nb", {"a", "", "b"}, 3},
                    LineCase{"cr_blank_lines", "\r\r\r", {"", "", ""}, 4},
                    LineCase{"lf_after_cr_lines", "a\rb\rc\nd\re\n", {"a", "b", "c", "d", "e"}, 6}),
    [](const testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

// A file and a text in memory are read in the same blocks of 1 MiB: both cross the same
// boundaries.
TEST(TextReader, HandlesLineEndsAndLinesAcrossBlocks) {
    // A CR LF split by the reader's block boundary counts once; a line longer than a block is
    // read whole.
    std::string content(1 << 20, 'x');
    content[(1 << 20) - 1] = '\r';
    content += "\nnext\n";
    content += std::string(3 << 20, 'y') + "\r";
    for (const Source source : kSources) {
        SCOPED_TRACE(SourceName(source));
        std::int64_t last = 0;
        const auto lines = AllLines(content, source, &last);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].size(), (1u << 20) - 1);
        EXPECT_EQ(lines[1], "next");
        EXPECT_EQ(lines[2].size(), 3u << 20);
        EXPECT_EQ(last, 4);

        // The bytes taken count the whole line end, also the LF read from the next block.
        ReaderOver over(content, source);
        TextReader& reader = over.reader;
        EXPECT_EQ(reader.BytesRead(), 0);
        reader.SkipLine();
        EXPECT_EQ(reader.BytesRead(), (1 << 20) + 1);
        reader.SkipLine();
        EXPECT_EQ(reader.BytesRead(), (1 << 20) + 6);
        reader.SkipLine();
        EXPECT_TRUE(reader.AtEndOfStream());
        EXPECT_EQ(reader.BytesRead(), static_cast<std::int64_t>(content.size()));
    }
}

// The same lines, with every kind of line end, over several read blocks: the same lines and
// numbers, and after each line the offset of the byte after its line end.
TEST(TextReader, EveryKindOfLineEndGivesTheSameLines) {
    std::mt19937 random(9);
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    while (bytes < (5u << 19)) {  // 2.5 MiB: lines on both sides of two block boundaries
        const std::size_t length = random() % 4 == 0 ? 0 : random() % 90;
        lines.emplace_back(length, static_cast<char>('a' + lines.size() % 26));
        bytes += length + 1;
    }
    for (const Source source : kSources) {
        for (const std::string end : {"\n", "\r\n", "\r"}) {
            SCOPED_TRACE(std::string(SourceName(source)) + ", line end of " +
                         std::to_string(end.size()));
            std::string content;
            for (const std::string& line : lines) content += line + end;
            ReaderOver over(content, source);
            TextReader& reader = over.reader;
            std::int64_t offset = 0;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                ASSERT_FALSE(reader.AtEndOfStream()) << i;
                ASSERT_EQ(reader.ReadLine(), lines[i]) << i;
                offset += static_cast<std::int64_t>(lines[i].size() + end.size());
                ASSERT_EQ(reader.BytesRead(), offset) << i;
                ASSERT_EQ(reader.Line(), static_cast<std::int64_t>(i) + 2);
            }
            EXPECT_TRUE(reader.AtEndOfStream());
            EXPECT_TRUE(reader.ReadStatus().ok());
        }
    }
}

// The reader numbers its lines right on every mix of line ends, including CR LF pairs split
// by the 1 MiB read blocks.
TEST(TextReader, NumbersLinesOnMixedLineEndsAcrossBlocks) {
    std::mt19937 random(5);
    const char pieces[] = {'x', 'x', 'x', '\n', '\r'};
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{17}, std::size_t{3 << 20}}) {
        std::string content;
        for (std::size_t i = 0; i < size; ++i) content += pieces[random() % 5];
        // A CR LF astride the first block boundary, and one astride a 16-byte step.
        if (size > (1u << 20)) {
            content[(1 << 20) - 1] = '\r';
            content[1 << 20] = '\n';
            content[47] = '\r';
            content[48] = '\n';
        }
        std::int64_t ends = 0;
        for (std::size_t i = 0; i < content.size(); ++i) {
            if (content[i] == '\n' ||
                (content[i] == '\r' && (i + 1 == content.size() || content[i + 1] != '\n')))
                ++ends;
        }
        for (const Source source : kSources) {
            std::int64_t last = 0;
            AllLines(content, source, &last);
            EXPECT_EQ(last, ends + 1) << size << " " << SourceName(source);
        }
    }
}

// A text in memory is read until its end and no further; the reader can be opened again on
// another text, or on a file, and starts afresh.
TEST(TextReader, ReadsATextHeldInMemory) {
    const std::string first = "mesh {\r\n  smooth_triangle";
    TextReader reader;
    EXPECT_FALSE(reader.IsOpen());
    reader.OpenText(first);
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.ReadLine(), "mesh {");
    EXPECT_EQ(reader.ReadLine(), "  smooth_triangle");
    EXPECT_TRUE(reader.AtEndOfStream());
    EXPECT_EQ(reader.ReadLine(), "");
    EXPECT_EQ(reader.BytesRead(), static_cast<std::int64_t>(first.size()));

    const std::string second = "a\nb";
    reader.OpenText(second);
    EXPECT_EQ(reader.Line(), 1);
    EXPECT_EQ(reader.BytesRead(), 0);
    EXPECT_EQ(reader.ReadLine(), "a");
    EXPECT_EQ(reader.Line(), 2);

    TempDir dir;
    ASSERT_TRUE(reader.Open(dir.Write("f.inc", "from the file\n")).ok());
    EXPECT_EQ(reader.ReadLine(), "from the file");
    EXPECT_TRUE(reader.AtEndOfStream());

    reader.OpenText(second);
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_TRUE(reader.AtEndOfStream());
}

TEST(TextReader, ReportsAMissingFile) {
    TextReader reader;
    EXPECT_EQ(reader.Open("/nonexistent/x.inc").reason, "No such file or directory");
    TempDir dir;
    EXPECT_EQ(reader.Open(dir.path()).reason, "Is a directory");
    EXPECT_FALSE(reader.IsOpen());
}

// A device that never ends, a FIFO without a writer (which would block an open) and a socket
// are refused by both ways in, with the same reason and without blocking.
TEST(TextReader, RefusesWhatIsNotARegularFile) {
    TempDir dir;
    const std::string fifo = dir.File("pipe.inc");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const BoundSocket socket(dir.File("socket.inc"));
    for (const auto& [path, reason] : std::vector<std::pair<std::string, std::string>>{
             {"/dev/zero", "Not a regular file"},
             {fifo, "Not a regular file"},
             {dir.File("socket.inc"), "Not a regular file"},
             {dir.path(), "Is a directory"}}) {
        std::int64_t bytes = -7;
        EXPECT_EQ(FileSize(path, bytes).reason, reason) << path;
        EXPECT_EQ(bytes, -7) << path;

        TextReader reader;
        EXPECT_EQ(reader.Open(path).reason, reason) << path;
        EXPECT_FALSE(reader.IsOpen());
    }
}

TEST(TextWriter, ReplacesTheTargetOnlyWhenCommitted) {
    TempDir dir;
    const std::string target = dir.Write("out.inc", "previous");
    {
        TextWriter w;
        ASSERT_TRUE(w.Open(target).ok());
        w.WriteLine("first");
        w.WriteBlankLines();
        w.Write(std::string(3 << 20, 'z'));
        EXPECT_EQ(ReadWholeFile(target), "previous");
        // destroyed without Commit: abandoned
    }
    EXPECT_EQ(ReadWholeFile(target), "previous");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    TextWriter w;
    ASSERT_TRUE(w.Open(target).ok());
    w.WriteLine("one");
    w.WriteLine("two");
    ASSERT_TRUE(w.Commit().ok());
    EXPECT_EQ(ReadWholeFile(target), "one\r\ntwo\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(TextWriter, FailsCleanlyWhereItCannotWrite) {
    TempDir dir;
    TextWriter w;
    EXPECT_EQ(w.Open(dir.File("missing/out.inc")).reason, "No such file or directory");
    EXPECT_EQ(w.Open(dir.path()).reason, "Is a directory");
    EXPECT_EQ(w.Open(dir.path() + "/").reason, "Is a directory");
    EXPECT_EQ(w.Open(dir.File("new/")).reason, "No such file or directory");
    const BoundSocket socket(dir.File("socket.inc"));
    EXPECT_EQ(w.Open(dir.File("socket.inc")).reason, "Is a socket");
    // A writer never opened has nothing to commit.
    EXPECT_EQ(w.Commit().reason, "Bad file descriptor");
    EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"socket.inc"});
}

// A Commit that fails after Open leaves the target as it was and no temporary file: here the
// rename fails, a folder having taken the target's place meanwhile.
TEST(TextWriter, FailedCommitLeavesNoTemporary) {
    TempDir dir;
    TextWriter w;
    ASSERT_TRUE(w.Open(dir.File("out.inc")).ok());
    w.WriteLine("text");
    EXPECT_EQ(FilesIn(dir.path()).size(), 1u);  // the temporary
    std::filesystem::create_directory(dir.File("out.inc"));
    EXPECT_EQ(w.Commit().reason, "Is a directory");
    EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"out.inc"});
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("out.inc")));
}

// A replaced file keeps its mode, and its owner and group where the process may set them.
TEST(TextWriter, ReplacedFileKeepsModeAndOwner) {
    for (const mode_t mode : {mode_t{0600}, mode_t{0755}, mode_t{0640}}) {
        TempDir dir;
        const std::string target = dir.Write("out.inc", "previous");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        const bool root = ::geteuid() == 0;
        if (root) {
            ASSERT_EQ(::chown(target.c_str(), 4321, 8765), 0);
        }
        const struct stat before = StatOf(target);
        TextWriter w;
        ASSERT_TRUE(w.Open(target).ok());
        w.WriteLine("new");
        ASSERT_TRUE(w.Commit().ok());
        const struct stat after = StatOf(target);
        EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not rewritten
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(ReadWholeFile(target), "new\r\n");
    }
}

// A symlink is followed: the file it points to is replaced, or created when the link
// dangles, and every link stays a link.
TEST(TextWriter, FollowsSymlinks) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("sub"));
    const std::string real = dir.Write("sub/real.inc", "previous");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    std::filesystem::create_symlink("sub/real.inc", dir.File("link.inc"));         // relative
    std::filesystem::create_symlink(dir.File("link.inc"), dir.File("chain.inc"));  // to a link
    std::filesystem::create_symlink("made.inc", dir.File("sub/dangling.inc"));
    std::filesystem::create_symlink("sub/dangling.inc", dir.File("to-dangling.inc"));
    const auto write = [](const std::string& path, const std::string& text) {
        TextWriter w;
        ASSERT_TRUE(w.Open(path).ok()) << path;
        w.Write(text);
        ASSERT_TRUE(w.Commit().ok()) << path;
    };

    write(dir.File("link.inc"), "one");
    EXPECT_EQ(ReadWholeFile(real), "one");
    EXPECT_EQ(StatOf(real).st_mode & 07777, 0640u);
    write(dir.File("chain.inc"), "two");
    EXPECT_EQ(ReadWholeFile(real), "two");
    write(dir.File("to-dangling.inc"), "three");
    EXPECT_EQ(ReadWholeFile(dir.File("sub/made.inc")), "three");

    for (const char* link : {"link.inc", "chain.inc", "to-dangling.inc", "sub/dangling.inc"}) {
        EXPECT_TRUE(std::filesystem::is_symlink(dir.File(link))) << link;
    }
    EXPECT_EQ(FilesIn(dir.path()),
              (std::set<std::string>{"sub", "link.inc", "chain.inc", "to-dangling.inc"}));
    EXPECT_EQ(FilesIn(dir.File("sub")),
              (std::set<std::string>{"real.inc", "dangling.inc", "made.inc"}));
}

// A device is written where it is: /dev/null stays the same device node (this matters most
// for root, who may replace it), and a device's write error fails the Commit.
TEST(TextWriter, WritesDevicesDirectly) {
    const struct stat before = StatOf("/dev/null");
    TextWriter w;
    ASSERT_TRUE(w.Open("/dev/null").ok());
    w.WriteLine("discarded");
    w.Write(std::string(3 << 20, 'z'));
    EXPECT_TRUE(w.Commit().ok());
    const struct stat after = StatOf("/dev/null");
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(after.st_mode, before.st_mode);

    ASSERT_TRUE(w.Open("/dev/full").ok());
    w.WriteLine("no room");
    EXPECT_EQ(w.Commit().reason, "No space left on device");
    EXPECT_TRUE(S_ISCHR(StatOf("/dev/full").st_mode));
}

TEST(TextWriter, WritesAFifoDirectly) {
    TempDir dir;
    const std::string fifo = dir.File("pipe.inc");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), {});
    });
    const std::string big(3 << 20, 'q');  // more than a pipe holds: the reader must drain it
    TextWriter w;
    const bool opened = w.Open(fifo).ok();
    if (opened) {
        w.WriteLine("first");
        w.Write(big);
    }
    const bool committed = opened && w.Commit().ok();
    if (!opened) {  // let the reader's open return
        std::ofstream unblock(fifo);
    }
    reader.join();
    ASSERT_TRUE(committed);
    EXPECT_EQ(received, "first\r\n" + big);
    EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));
    EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"pipe.inc"});
}

// The temporary name does not grow with the target's: names up to the longest a folder
// takes are written.
TEST(TextWriter, WritesTheLongestNames) {
    for (const std::size_t length : {std::size_t{250}, std::size_t{NAME_MAX}}) {
        TempDir dir;
        const std::string name = std::string(length - 4, 'n') + ".inc";
        TextWriter w;
        const Status opened = w.Open(dir.File(name));
        ASSERT_TRUE(opened.ok()) << length << ": " << opened.reason;
        w.WriteLine("long");
        const Status committed = w.Commit();
        ASSERT_TRUE(committed.ok()) << length << ": " << committed.reason;
        EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{name});
        EXPECT_EQ(ReadWholeFile(dir.File(name)), "long\r\n");
    }
}

// SIGINT, SIGTERM and SIGHUP while a writer is open remove its temporary file and still end
// the process by that signal; the target keeps its content.
class TextWriterSignal : public testing::TestWithParam<int> {};

TEST_P(TextWriterSignal, RemovesTheTemporary) {
    const int sig = GetParam();
    TempDir dir;
    const std::string target = dir.Write("out.inc", "previous");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(sig, SIG_DFL);
        TextWriter w;
        if (!w.Open(target).ok()) std::_Exit(3);
        w.Write(std::string(3 << 20, 'z'));
        if (FilesIn(dir.path()).size() != 2) std::_Exit(4);  // the temporary is there
        std::raise(sig);
        std::_Exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"out.inc"});
    EXPECT_EQ(ReadWholeFile(target), "previous");
}

INSTANTIATE_TEST_SUITE_P(Signals, TextWriterSignal, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& p) {
                             return std::string(sigabbrev_np(p.param));
                         });

TEST(FileAccess, NamesAndSizes) {
    TempDir dir;
    const std::string path = dir.Write("scene.inc", "12345");
    EXPECT_EQ(FileName(path), "scene.inc");
    EXPECT_EQ(FileName("plain"), "plain");
    // A path that names a folder keeps its slash, so that the name is never empty.
    EXPECT_EQ(FileName("out/"), "out/");
    EXPECT_EQ(FileName("work/out//"), "out/");
    EXPECT_EQ(FileName("/"), "/");
    EXPECT_EQ(FileName(""), "");
    std::int64_t bytes = 0;
    EXPECT_TRUE(FileSize(path, bytes).ok());
    EXPECT_EQ(bytes, 5);
    EXPECT_EQ(FileSize(dir.File("nope"), bytes).reason, "No such file or directory");
    EXPECT_TRUE(FileExists(path));
}

// A failure always has a reason: one made without words still reads as a failure.
TEST(Status, AFailureIsNeverSuccess) {
    EXPECT_TRUE(Status::Success().ok());
    EXPECT_FALSE(Status::Failure("").ok());
    EXPECT_EQ(Status::FromErrno(ENOENT).reason, "No such file or directory");
}

}  // namespace
}  // namespace polyknit
