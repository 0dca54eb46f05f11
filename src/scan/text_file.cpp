/*
 * Wraps POSIX file calls for reading text by lines, counting line ends and replacing a file in one
 * step. The reader and the counter both use LF, CR LF and a lone CR as line ends, so their line
 * numbers agree. Reading hands out views into one block buffer, and a refill happens when the next
 * line is asked for, since it may move those bytes. Writing gathers text in a buffer bound for a
 * temporary file; the first failure is kept and reported by the commit, which renames the
 * temporary over the target.
 */
#include "scan/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace polyknit {

namespace {

constexpr std::size_t kReadBlock = 1 << 20;
constexpr std::size_t kWriteBlock = 1 << 20;

std::string Reason(int err) { return std::strerror(err); }

// A null `error` means that the caller wants no reason. Callers pass errno at once, before another
// call can change it.
void SetError(std::string* error, int err) {
    if (error) *error = Reason(err);
}

}  // namespace

// A path that ends in a slash gives an empty name: "a/b.pov" gives "b.pov", "a/" gives "".
std::string FileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::int64_t> FileSize(const std::string& path, std::string* error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        SetError(error, errno);
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        SetError(error, EISDIR);
        return std::nullopt;
    }
    return static_cast<std::int64_t>(st.st_size);
}

// True for a folder too, and false when stat fails for another reason, such as a folder on the way
// that may not be searched.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool CreateEmptyFile(const std::string& path, std::string* error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetError(error, EISDIR);
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        SetError(error, errno);
        return false;
    }
    ::close(fd);
    return true;
}

// ---- TextReader ---------------------------------------------------------------------------

TextReader::~TextReader() { Close(); }

bool TextReader::Open(const std::string& path, std::string* error) {
    Close();
    struct stat st {};
    // Opening a folder read-only succeeds and just its reads fail, so it is refused here, where
    // the caller still expects an error.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetError(error, EISDIR);
        return false;
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        SetError(error, errno);
        return false;
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    buffer_.resize(kReadBlock);
    pending_.clear();
    begin_ = end_ = 0;
    cr_ = kUnknown;
    eof_ = false;
    line_ = 1;
    error_.clear();
    return true;
}

// Swapping with empty vectors gives the memory back, which clear() would not. With eof_ set, a
// closed reader counts as being at its end; error_ and line_ stay readable.
void TextReader::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    std::vector<char>().swap(buffer_);
    std::vector<char>().swap(pending_);
    begin_ = end_ = 0;
    eof_ = true;
}

bool TextReader::Fill() {
    // Only ReadLine fills, after the previous line is given up, so the data can move.
    cr_ = kUnknown;
    // The unread start of a line moves to the front, so that the bytes read next follow it
    // directly and the line stays one contiguous view.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (!pending_.empty()) {  // a block read ahead by AtEndOfStream
        if (buffer_.size() - end_ < pending_.size())
            buffer_.resize(end_ + pending_.size() + kReadBlock);
        std::memcpy(buffer_.data() + end_, pending_.data(), pending_.size());
        end_ += pending_.size();
        pending_.clear();
        return true;
    }
    if (eof_ || fd_ < 0) return false;
    // A line longer than the free room makes the buffer grow: with 600 KiB of an unfinished line
    // in 1 MiB, 424 KiB are free, less than half a block, so it doubles to 2 MiB.
    if (buffer_.size() - end_ < kReadBlock / 2)
        buffer_.resize(std::max(buffer_.size() * 2, end_ + kReadBlock));
    const std::size_t got = ReadSome(buffer_.data() + end_, buffer_.size() - end_);
    end_ += got;
    return got > 0;
}

std::size_t TextReader::ReadSome(char* into, std::size_t room) {
    for (;;) {
        const ssize_t got = ::read(fd_, into, room);
        if (got > 0) return static_cast<std::size_t>(got);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error_ = Reason(errno);
        // A failed read ends the stream just as the file's end does; Failed() tells the two apart.
        eof_ = true;
        return 0;
    }
}

bool TextReader::AtEndOfStream() {
    if (begin_ < end_ || !pending_.empty()) return false;
    if (eof_ || fd_ < 0) return true;
    // Read ahead into a side block: the caller's current line must stay where it is.
    pending_.resize(kReadBlock);
    // Shrinks the side block to what was read, so that an empty one means the end. Fill later
    // moves these bytes into the buffer.
    pending_.resize(ReadSome(pending_.data(), pending_.size()));
    return pending_.empty();
}

// Looks for a LF and a CR in the bytes at hand and takes the nearer; with neither, it fills and
// searches on from where it left off. The end of the stream also gives an empty view, so callers
// tell it from an empty line by AtEndOfStream.
std::string_view TextReader::ReadLine() {
    std::size_t known = 0;  // bytes after begin_ known to hold no line end
    for (;;) {
        const char* base = buffer_.data() + begin_;
        const std::size_t avail = end_ - begin_;
        const char* from = base + known;
        const char* nl = static_cast<const char*>(std::memchr(from, '\n', avail - known));
        const std::size_t limit = nl ? static_cast<std::size_t>(nl - base) : avail;
        const std::size_t fromAt = begin_ + known;
        // cr_ is a place in the buffer, not in the line, so it serves line after line until the
        // reading passes it or Fill moves the data.
        if (cr_ == kUnknown || cr_ < fromAt) {
            const void* hit = std::memchr(buffer_.data() + fromAt, '\r', end_ - fromAt);
            cr_ = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - buffer_.data())
                      : end_;
        }
        // With "ab\r\ncd" at the front, cr_ is 2 and the LF is at 3: the line is "ab" and begin_
        // moves to 4, past both.
        if (cr_ < begin_ + limit) {
            const std::size_t at = cr_ - begin_;
            if (at + 1 == avail && !eof_) {  // a LF may follow in the next block
                // The next search starts at this CR again. If Fill finds nothing more, eof_ is set
                // and the CR then counts as a lone one.
                known = at;
                Fill();
                continue;
            }
            const bool crlf = at + 1 < avail && base[at + 1] == '\n';
            begin_ += at + (crlf ? 2 : 1);
            ++line_;
            return {base, at};
        }
        if (nl) {
            const auto at = static_cast<std::size_t>(nl - base);
            begin_ += at + 1;
            ++line_;
            return {base, at};
        }
        // Offsets from begin_ hold across a fill, where pointers would not; the bytes searched are
        // not searched again for a LF.
        known = avail;
        if (!Fill()) {
            // The last line has no line end, so line_ stays as it is.
            const std::string_view line(buffer_.data() + begin_, end_ - begin_);
            begin_ = end_;
            return line;
        }
    }
}

namespace {

// Line ends in `p[0, n)`: LF, CR LF and a lone CR each count once. `crBefore` tells whether
// the byte before p[0] was a CR (so that a LF at p[0] completes its pair), and is left telling
// the same of the byte after p[n - 1].
std::int64_t CountLineEnds(const char* p, std::size_t n, bool& crBefore) {
    std::int64_t ends = 0;
    std::size_t i = 0;
    if (n > 0 && crBefore && p[0] == '\n') i = 1;  // the CR before it was counted already
    crBefore = false;
#ifdef __SSE2__
    // 16 bytes at a time: a byte ends a line when it is a LF, or a CR not followed by a LF.
    // Each step adds 1 per line end to the byte lanes of `lanes`, summed before they overflow.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    // 17 bytes, because `next` looks one byte past the block. This also leaves at least one byte
    // to the loop below, which sets crBefore from the last one.
    while (i + 17 <= n) {
        __m128i lanes = _mm_setzero_si128();
        // A lane gains at most 1 per step, so 255 steps just fit in a byte.
        for (int step = 0; step < 255 && i + 17 <= n; ++step, i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
            const __m128i isEnd =
                _mm_or_si128(_mm_cmpeq_epi8(block, lf),
                             _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(block, cr)));
            // A match is 0xFF, that is -1, so subtracting it adds 1.
            lanes = _mm_sub_epi8(lanes, isEnd);
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        ends += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\n') {
            // A CR was counted when it was met, so the LF after it adds nothing: "a\r\nb\rc\n" has
            // 3 ends.
            if (!crBefore) ++ends;
            crBefore = false;
        } else {
            crBefore = p[i] == '\r';
            if (crBefore) ++ends;
        }
    }
    return ends;
}

}  // namespace

std::optional<std::int64_t> CountLines(const std::string& path, std::string* error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetError(error, EISDIR);
        return std::nullopt;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, errno);
        return std::nullopt;
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    std::vector<char> block(kReadBlock);
    std::int64_t ends = 0;
    // Carried from block to block, so that a CR LF split between two reads counts once.
    bool crBefore = false;
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got > 0) {
            ends += CountLineEnds(block.data(), static_cast<std::size_t>(got), crBefore);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            SetError(error, errno);
            ::close(fd);
            return std::nullopt;
        }
        break;
    }
    ::close(fd);
    // An empty file gives 1 and "a\n" gives 2, as Line() does after the last read.
    return ends + 1;
}

// ---- TextWriter ---------------------------------------------------------------------------

TextWriter::~TextWriter() { Abandon(); }

bool TextWriter::Open(const std::string& path, std::string* error) {
    Abandon();
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // Without this the temporary would be created beside the folder and the failure would come as
    // late as the rename.
    if (exists && S_ISDIR(st.st_mode)) {
        SetError(error, EISDIR);
        return false;
    }
    // A file the user may not write is not replaced behind their back.
    if (exists && ::access(path.c_str(), W_OK) != 0) {
        SetError(error, errno);
        return false;
    }
    // In the target's own folder, since rename cannot cross file systems.
    std::string temp = path + ".polyknit-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        SetError(error, errno);
        return false;
    }
    mode_t mode;
    if (exists) {
        // mkstemp creates the file for its owner alone, so the target's permission bits are
        // carried over, without the file type bits.
        mode = st.st_mode & 07777;
    } else {
        // The mask can be read just by setting it, so it is put back at once. A mask of 022 gives
        // a new file 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    target_ = path;
    temp_ = temp;
    fd_ = fd;
    buffer_.resize(kWriteBlock);
    used_ = 0;
    error_.clear();
    return true;
}

void TextWriter::WriteThrough(std::string_view text) {
    while (!text.empty() && error_.empty() && fd_ >= 0) {
        const ssize_t put = ::write(fd_, text.data(), text.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            error_ = Reason(errno);
            return;
        }
        // write may take part of the text; the loop goes on with the rest.
        text.remove_prefix(static_cast<std::size_t>(put));
    }
}

void TextWriter::Flush() {
    if (used_ > 0) {
        WriteThrough({buffer_.data(), used_});
        // Emptied after a failure too, so that Write keeps finding room; the error kept makes
        // later writes do nothing.
        used_ = 0;
    }
}

bool TextWriter::Commit(std::string* error) {
    if (fd_ < 0) {
        SetError(error, EBADF);
        return false;
    }
    Flush();
    // close can report a write failure that was held back, so it is checked before the target is
    // replaced.
    if (error_.empty() && ::close(fd_) != 0) error_ = Reason(errno);
    fd_ = -1;
    if (error_.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0) error_ = Reason(errno);
    if (!error_.empty()) {
        if (error) *error = error_;
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    temp_.clear();
    std::vector<char>().swap(buffer_);
    return true;
}

// After a successful Commit fd_ is -1 and temp_ is empty, so this leaves the new target alone.
void TextWriter::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    used_ = 0;
}

}  // namespace polyknit
