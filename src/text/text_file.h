// Text file access: a line reader over large blocks, a buffered writer that replaces its
// target only when complete, and the few file-system facts the program needs. Each operation
// that can fail gives a Status with the reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/status.h"

namespace polyknit {

// The name of a path without its folder. A path that ends in "/" names a folder: its last
// name is given with one "/" after it ("out/" for "work/out/"), "/" for the root.
std::string FileName(const std::string& path);

// Sets `bytes` to the size of the regular file at `path`. A failure (`bytes` unchanged) gives
// the system's reason, "Is a directory", or "Not a regular file" for a device, FIFO or socket.
Status FileSize(const std::string& path, std::int64_t& bytes);

bool FileExists(const std::string& path);

// Reads a file, or a text held in memory, line by line. LF, CR LF and a lone CR each end one
// line. Lines are views into the reader's buffer, valid until the next ReadLine or SkipLine;
// no allocation per line.
class TextReader {
  public:
    TextReader() = default;
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // Opens `path` for reading from its start; only a regular file is taken (never blocking
    // on a FIFO). A failure gives the reason as FileSize does, and leaves the reader closed.
    Status Open(const std::string& path);
    // Opens the bytes of `text` for reading, as if they were a file's: they are taken into
    // the buffer in the blocks a file's reads give, so lines across block boundaries are
    // handled exactly as in a file. The caller keeps `text` alive and unchanged until Close
    // or the next Open.
    void OpenText(std::string_view text);
    bool IsOpen() const { return open_; }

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
    // Success, or the reason a read from the file failed (the stream then ended there).
    const Status& ReadStatus() const { return status_; }

    // Called with `context` each time a block is taken from the file, however few lines the
    // reader's user asks for meanwhile: a long stretch without lines of interest still
    // reports its progress.
    using BlockHook = void (*)(void* context);
    void SetBlockHook(BlockHook hook, void* context) {
        hook_ = hook;
        hookContext_ = context;
    }

    // Reads nothing more from the file: the lines already in the buffer are still given, then
    // the stream ends (a stopped scan). May be called from the block hook.
    void Stop() {
        eof_ = true;
        pending_.clear();
    }

    void Close();

  private:
    void Start();  // the state of a stream opened at its start
    bool Fill();   // reads more into the buffer; false at the end of the file
    std::size_t ReadSome(char* into, std::size_t room);

    bool open_ = false;
    int fd_ = -1;            // the file read, or -1 when reading text
    std::string_view text_;  // when reading text: the part not yet taken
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
    Status status_;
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

    // Starts writing `path`. Fails, with the reason, when it cannot be written: a folder, a
    // socket, an existing file the user may not write, or a temporary that cannot be made.
    Status Open(const std::string& path);

    // Writes `text` followed by CR LF.
    void WriteLine(std::string_view text) {
        Write(text);
        Write("\r\n");
    }
    // Writes one empty line (CR LF).
    void WriteBlankLines() { Write("\r\n"); }
    // Writes `text` as it is. A long text (a batch of lines formed elsewhere) goes to the
    // file as it stands, after what the buffer holds, rather than through the buffer.
    void Write(std::string_view text) {
        if (text.size() >= kWriteThrough || text.size() > buffer_.size()) {
            Flush();
            WriteThrough(text);
            return;
        }
        if (text.size() > buffer_.size() - used_) Flush();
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

    // Flushes, closes and renames over the target. Fails, with the first reason met, on any
    // failure (a replaced target then keeps its previous content, and no temporary file is
    // left).
    Status Commit();

  private:
    static constexpr std::size_t kWriteThrough = 64 << 10;  // a long text: not copied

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
