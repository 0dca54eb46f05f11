#include "scan/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace polyknit {

namespace {

constexpr std::size_t kReadBlock = 1 << 20;
constexpr std::size_t kWriteBlock = 1 << 20;

std::string Reason(int err) { return std::strerror(err); }

void SetError(std::string* error, int err) {
    if (error) *error = Reason(err);
}

}  // namespace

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
    eof_ = false;
    line_ = 1;
    error_.clear();
    return true;
}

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
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (!pending_.empty()) {  // a block read ahead by AtEndOfStream
        if (buffer_.size() - end_ < pending_.size()) buffer_.resize(end_ + pending_.size() + kReadBlock);
        std::memcpy(buffer_.data() + end_, pending_.data(), pending_.size());
        end_ += pending_.size();
        pending_.clear();
        return true;
    }
    if (eof_ || fd_ < 0) return false;
    if (buffer_.size() - end_ < kReadBlock / 2) buffer_.resize(std::max(buffer_.size() * 2, end_ + kReadBlock));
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
        eof_ = true;
        return 0;
    }
}

bool TextReader::AtEndOfStream() {
    if (begin_ < end_ || !pending_.empty()) return false;
    if (eof_ || fd_ < 0) return true;
    // Read ahead into a side block: the caller's current line must stay where it is.
    pending_.resize(kReadBlock);
    pending_.resize(ReadSome(pending_.data(), pending_.size()));
    return pending_.empty();
}

std::string_view TextReader::ReadLine() {
    std::size_t known = 0;  // bytes after begin_ known to hold no line end
    for (;;) {
        const char* base = buffer_.data() + begin_;
        const std::size_t avail = end_ - begin_;
        const char* from = base + known;
        const char* nl = static_cast<const char*>(std::memchr(from, '\n', avail - known));
        const char* limit = nl ? nl : base + avail;
        const char* cr = static_cast<const char*>(
            std::memchr(from, '\r', static_cast<std::size_t>(limit - from)));
        if (cr) {
            const auto at = static_cast<std::size_t>(cr - base);
            if (at + 1 == avail && !eof_) {  // a LF may follow in the next block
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
        known = avail;
        if (!Fill()) {
            const std::string_view line(buffer_.data() + begin_, end_ - begin_);
            begin_ = end_;
            return line;
        }
    }
}

std::optional<std::int64_t> CountLines(const std::string& path, std::string* error) {
    TextReader reader;
    if (!reader.Open(path, error)) return std::nullopt;
    while (!reader.AtEndOfStream()) reader.SkipLine();
    if (reader.Failed()) {
        if (error) *error = reader.Error();
        return std::nullopt;
    }
    return reader.Line();
}

// ---- TextWriter ---------------------------------------------------------------------------

TextWriter::~TextWriter() { Abandon(); }

bool TextWriter::Open(const std::string& path, std::string* error) {
    Abandon();
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        SetError(error, EISDIR);
        return false;
    }
    // A file the user may not write is not replaced behind their back.
    if (exists && ::access(path.c_str(), W_OK) != 0) {
        SetError(error, errno);
        return false;
    }
    std::string temp = path + ".polyknit-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        SetError(error, errno);
        return false;
    }
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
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
        text.remove_prefix(static_cast<std::size_t>(put));
    }
}

void TextWriter::Flush() {
    if (used_ > 0) {
        WriteThrough({buffer_.data(), used_});
        used_ = 0;
    }
}

bool TextWriter::Commit(std::string* error) {
    if (fd_ < 0) {
        SetError(error, EBADF);
        return false;
    }
    Flush();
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

void TextWriter::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    used_ = 0;
}

}  // namespace polyknit
