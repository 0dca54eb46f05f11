// Text file access: a line reader over large blocks, a buffered writer that replaces its
// target only when complete, and the few file-system facts the program needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace polyknit {

// The name of a path without its folder.
std::string FileName(const std::string& path);

// Size in bytes, or nullopt with `error` set to the system's reason.
std::optional<std::int64_t> FileSize(const std::string& path, std::string* error = nullptr);

bool FileExists(const std::string& path);

// Creates `path` empty, replacing an existing file. False with `error` set on failure.
bool CreateEmptyFile(const std::string& path, std::string* error = nullptr);

// Reads a file line by line. LF, CR LF and a lone CR each end one line. Lines are views into
// the reader's buffer, valid until the next ReadLine or SkipLine; no allocation per line.
class TextReader {
  public:
    TextReader() = default;
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // Opens `path` for reading from its start. False with `error` set on failure.
    bool Open(const std::string& path, std::string* error = nullptr);
    bool IsOpen() const { return fd_ >= 0; }

    // True when nothing is left to read.
    bool AtEndOfStream();
    // The next line without its line end; the empty view at the end of the stream.
    std::string_view ReadLine();
    // Passes over the next line and its line end.
    void SkipLine() { (void)ReadLine(); }
    // Number of the current line: 1 after opening, one more for every line end read.
    std::int64_t Line() const { return line_; }
    // True when a read from the file failed; `error` then holds the reason.
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

    void Close();

  private:
    bool Fill();  // reads more into the buffer; false at the end of the file
    std::size_t ReadSome(char* into, std::size_t room);

    int fd_ = -1;
    std::vector<char> buffer_;
    std::vector<char> pending_;  // read ahead while the current line must not move
    std::size_t begin_ = 0;      // first unread byte
    std::size_t end_ = 0;        // one past the last byte read
    // The first CR at or after the place of the last search for one (end_ when there is none
    // before end_), or kUnknown: a file without CR needs one search per block, not per line.
    static constexpr std::size_t kUnknown = ~std::size_t{0};
    std::size_t cr_ = kUnknown;
    bool eof_ = false;
    std::int64_t line_ = 1;
    std::string error_;
};

// Counts the lines of a file as TextReader would number them: the line number after its last
// line (one more than the number of line ends). nullopt with `error` set on failure.
std::optional<std::int64_t> CountLines(const std::string& path, std::string* error = nullptr);

// Writes a text file through a large buffer into a temporary file beside the target, and
// renames it over the target on Commit. Destroying it without a successful Commit removes
// the temporary and leaves the target as it was.
class TextWriter {
  public:
    TextWriter() = default;
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // Starts writing `path`. False with `error` set when the temporary cannot be created.
    bool Open(const std::string& path, std::string* error = nullptr);

    // Writes `text` followed by CR LF.
    void WriteLine(std::string_view text) {
        Write(text);
        Write("\r\n");
    }
    // Writes one empty line (CR LF).
    void WriteBlankLines() { Write("\r\n"); }
    // Writes `text` as it is.
    void Write(std::string_view text) {
        if (text.size() > buffer_.size() - used_) {
            Flush();
            if (text.size() > buffer_.size()) {
                WriteThrough(text);
                return;
            }
        }
        text.copy(buffer_.data() + used_, text.size());
        used_ += text.size();
    }

    // Room for at most `n` characters (n no more than 64 KiB) at the end of what is written:
    // write them at the pointer given, then hand the end of them to Written.
    char* Claim(std::size_t n) {
        if (n > buffer_.size() - used_) Flush();
        return buffer_.data() + used_;
    }
    void Written(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

    // Flushes, closes and renames over the target. False with `error` set on any failure
    // (the target then keeps its previous content).
    bool Commit(std::string* error = nullptr);

  private:
    void Flush();
    void WriteThrough(std::string_view text);
    void Abandon();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::string error_;  // first write failure
};

}  // namespace polyknit
