// Text file access: a line reader over large blocks, a buffered writer that replaces its
// target only when complete, and the few file-system facts the program needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace polyknit {

// The name of a path without its folder. A path that ends in "/" names a folder: its last
// name is given with one "/" after it ("out/" for "work/out/"), "/" for the root.
std::string FileName(const std::string& path);

// Size in bytes of a regular file, or nullopt with `error` set to the reason: the system's,
// "Is a directory", or "Not a regular file" for a device, FIFO or socket.
std::optional<std::int64_t> FileSize(const std::string& path, std::string* error = nullptr);

bool FileExists(const std::string& path);

// Reads a file line by line. LF, CR LF and a lone CR each end one line. Lines are views into
// the reader's buffer, valid until the next ReadLine or SkipLine; no allocation per line.
class TextReader {
  public:
    TextReader() = default;
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // Opens `path` for reading from its start; only a regular file is taken (never blocking
    // on a FIFO). False with `error` set on failure, as FileSize gives it.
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
    // Bytes of the file taken by the lines read so far: the offset of the next unread byte.
    std::int64_t BytesRead() const { return dropped_ + static_cast<std::int64_t>(begin_); }
    // True when a read from the file failed; `error` then holds the reason.
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

    // Called with `context` each time a block is taken from the file, however few lines the
    // reader's user asks for meanwhile: a long stretch without lines of interest still
    // reports its progress.
    using BlockHook = void (*)(void* context);
    void SetBlockHook(BlockHook hook, void* context) {
        hook_ = hook;
        hookContext_ = context;
    }

    void Close();

  private:
    bool Fill();  // reads more into the buffer; false at the end of the file
    std::size_t ReadSome(char* into, std::size_t room);

    int fd_ = -1;
    std::vector<char> buffer_;
    std::vector<char> pending_;  // read ahead while the current line must not move
    std::size_t begin_ = 0;      // first unread byte
    std::size_t end_ = 0;        // one past the last byte read
    std::int64_t dropped_ = 0;   // bytes of the file moved out ahead of buffer_[0]
    BlockHook hook_ = nullptr;
    void* hookContext_ = nullptr;
    // The first CR and the first LF at or after the place of the last search for each (end_
    // when there is none before end_), or kUnknown: every byte of a block is searched once
    // for each, whichever line ends the file uses.
    static constexpr std::size_t kUnknown = ~std::size_t{0};
    std::size_t cr_ = kUnknown;
    std::size_t lf_ = kUnknown;
    bool eof_ = false;
    std::int64_t line_ = 1;
    std::string error_;
};


// Writes a text file through a large buffer.
//
// A regular target (or a new one) is written into a temporary file beside it, named
// ".pk" + six random characters + ".tmp", and renamed over it on Commit; the replacement
// keeps the mode of the file it replaces and, where the process may set them, its owner and
// group. A symlink is followed: the file it points to is replaced (or created, when the link
// dangles) and the link stays. Destroying the writer without a successful Commit, a failed
// Commit, and SIGINT, SIGTERM or SIGHUP while it is open all remove the temporary file and
// leave the target as it was.
//
// An existing character or block device or FIFO is written directly (/dev/null,
// /dev/stdout, a pipe); any other kind of file (a socket) is refused.
class TextWriter {
  public:
    TextWriter() = default;
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // Starts writing `path`. False with `error` set when it cannot be written: a folder, a
    // socket, an existing file the user may not write, or a temporary that cannot be made.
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
    // (a replaced target then keeps its previous content, and no temporary file is left).
    bool Commit(std::string* error = nullptr);

  private:
    void Flush();
    void WriteThrough(std::string_view text);
    void Abandon();
    void DropTemp();  // removes the temporary file, if any

    std::string target_;  // the file renamed over: symlinks resolved
    std::string temp_;    // empty when writing directly
    int tempSlot_ = -1;   // the temporary's entry in the list the signal handler removes
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::string error_;  // first write failure
};

}  // namespace polyknit
