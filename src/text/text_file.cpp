#include "text/text_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace polyknit {

namespace {

constexpr std::size_t kReadBlock = 1 << 20;
constexpr std::size_t kWriteBlock = 1 << 20;

std::string Reason(int err) { return std::strerror(err); }

constexpr const char* kNotRegular = "Not a regular file";

// Why a file of `mode` is not read, or nullptr for a regular file.
const char* NotReadable(mode_t mode) {
    if (S_ISREG(mode)) return nullptr;
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    return kNotRegular;
}

// Opens `path` for reading into `fd` when it is a regular file. Opened without blocking
// first, so that a FIFO without a writer is refused rather than waited for.
Status OpenRegular(const std::string& path, int& fd) {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // A socket cannot be opened at all (ENXIO): say what it is instead.
        struct stat st {};
        const char* why = ::stat(path.c_str(), &st) == 0 ? NotReadable(st.st_mode) : nullptr;
        return why ? Status::Failure(why) : Status::FromErrno(err);
    }
    struct stat st {};
    const char* why = ::fstat(fd, &st) != 0 ? std::strerror(errno) : NotReadable(st.st_mode);
    if (!why && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        why = std::strerror(errno);
    }
    if (why) {
        ::close(fd);
        fd = -1;
        return Status::Failure(why);
    }
    return Status::Success();
}

// The first `c` in buffer[from, end), or end when there is none.
std::size_t FindByte(const std::vector<char>& buffer, std::size_t from, std::size_t end, char c) {
    if (from >= end) return end;
    const void* hit = std::memchr(buffer.data() + from, c, end - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - buffer.data()) : end;
}

}  // namespace

std::string FileName(const std::string& path) {
    const auto last = path.find_last_not_of('/');
    if (last == std::string::npos) return path.empty() ? path : "/";
    const auto slash = path.find_last_of('/', last);
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = path.substr(start, last + 1 - start);
    return last + 1 < path.size() ? name + "/" : name;
}

Status FileSize(const std::string& path, std::int64_t& bytes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Status::FromErrno(errno);
    if (const char* why = NotReadable(st.st_mode)) return Status::Failure(why);
    bytes = static_cast<std::int64_t>(st.st_size);
    return Status::Success();
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// ---- TextReader ---------------------------------------------------------------------------

TextReader::~TextReader() { Close(); }

Status TextReader::Open(const std::string& path) {
    Close();
    int fd = -1;
    Status opened = OpenRegular(path, fd);
    if (!opened.ok()) return opened;
    fd_ = fd;
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    Start();
    return Status::Success();
}

void TextReader::OpenText(std::string_view text) {
    Close();
    text_ = text;
    Start();
}

void TextReader::Start() {
    open_ = true;
    buffer_.resize(kReadBlock);
    pending_.clear();
    begin_ = end_ = 0;
    dropped_ = 0;
    cr_ = lf_ = kUnknown;
    eof_ = false;
    line_ = 1;
    status_ = Status::Success();
}

void TextReader::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    text_ = {};
    open_ = false;
    std::vector<char>().swap(buffer_);
    std::vector<char>().swap(pending_);
    begin_ = end_ = 0;
    eof_ = true;
}

bool TextReader::Fill() {
    // Only ReadLine fills, after the previous line is given up, so the data can move.
    if (hook_) hook_(hookContext_);
    cr_ = lf_ = kUnknown;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        dropped_ += static_cast<std::int64_t>(begin_);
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
    if (eof_ || !open_) return false;
    if (buffer_.size() - end_ < kReadBlock / 2)
        buffer_.resize(std::max(buffer_.size() * 2, end_ + kReadBlock));
    const std::size_t got = ReadSome(buffer_.data() + end_, buffer_.size() - end_);
    end_ += got;
    return got > 0;
}

std::size_t TextReader::ReadSome(char* into, std::size_t room) {
    if (fd_ < 0) {  // a text in memory: as much as a read of a file of it would give
        const std::size_t got = std::min(room, text_.size());
        text_.copy(into, got);
        text_.remove_prefix(got);
        if (got == 0) eof_ = true;
        return got;
    }
    for (;;) {
        const ssize_t got = ::read(fd_, into, room);
        if (got > 0) return static_cast<std::size_t>(got);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) status_ = Status::FromErrno(errno);
        eof_ = true;
        return 0;
    }
}

bool TextReader::AtEndOfStream() {
    if (begin_ < end_ || !pending_.empty()) return false;
    if (eof_ || !open_) return true;
    // Read ahead into a side block: the caller's current line must stay where it is.
    pending_.resize(kReadBlock);
    pending_.resize(ReadSome(pending_.data(), pending_.size()));
    return pending_.empty();
}

std::string_view TextReader::ReadLine() {
    std::size_t known = 0;  // bytes after begin_ known to hold no line end
    for (;;) {
        // Each cache is searched again only once the reader has passed the byte it found.
        const std::size_t from = begin_ + known;
        if (lf_ == kUnknown || lf_ < from) lf_ = FindByte(buffer_, from, end_, '\n');
        if (cr_ == kUnknown || cr_ < from) cr_ = FindByte(buffer_, from, end_, '\r');
        const char* base = buffer_.data() + begin_;
        const std::size_t avail = end_ - begin_;
        if (cr_ < lf_) {  // a CR ends the line, alone or followed by a LF
            const std::size_t at = cr_ - begin_;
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
        if (lf_ < end_) {
            const std::size_t at = lf_ - begin_;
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

// ---- TextWriter ---------------------------------------------------------------------------

namespace {

// The temporary files of the open writers, for the handler of SIGINT, SIGTERM and SIGHUP to
// remove. A fixed table of lock-free flags and name buffers: the handler reads it without
// locks or allocation.
struct TempSlot {
    std::atomic<int> state{0};  // kFree, kBusy (being filled or emptied) or kLive
    char path[PATH_MAX];
};
constexpr int kFree = 0;
constexpr int kBusy = 1;
constexpr int kLive = 2;
static_assert(std::atomic<int>::is_always_lock_free);
constexpr int kTempSlots = 32;
TempSlot g_temps[kTempSlots];

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTempsAndReraise(int sig) {
    for (TempSlot& slot : g_temps) {
        if (slot.state.load() == kLive) ::unlink(slot.path);
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(sig, &standard, nullptr);
    ::raise(sig);  // delivered with the default action once the handler returns
}

// Installs the handler for each cleanup signal whose action is the default one (a signal the
// program ignores, as under nohup, or handles itself is left alone).
void InstallCleanupHandlers() {
    for (const int sig : kCleanupSignals) {
        struct sigaction current {};
        if (::sigaction(sig, nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction cleanup {};
        cleanup.sa_handler = RemoveTempsAndReraise;
        sigemptyset(&cleanup.sa_mask);
        for (const int other : kCleanupSignals) sigaddset(&cleanup.sa_mask, other);
        ::sigaction(sig, &cleanup, nullptr);
    }
}

// Enters `path` in the table; its slot, or -1 when the table is full or the name too long
// (the file is then not removed on a signal, but still on every other way out).
int RegisterTemp(const std::string& path) {
    if (path.size() >= sizeof(TempSlot::path)) return -1;
    for (int i = 0; i < kTempSlots; ++i) {
        int expected = kFree;
        if (g_temps[i].state.compare_exchange_strong(expected, kBusy)) {
            std::memcpy(g_temps[i].path, path.c_str(), path.size() + 1);
            g_temps[i].state.store(kLive);
            return i;
        }
    }
    return -1;
}

void UnregisterTemp(int slot) {
    if (slot >= 0) g_temps[slot].state.store(kFree);
}

// Blocks the cleanup signals in this thread for its lifetime, so that a temporary file is
// never created without being entered in the table.
class CleanupSignalsBlocked {
  public:
    CleanupSignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (const int sig : kCleanupSignals) sigaddset(&set, sig);
        ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
    }
    ~CleanupSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
    CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

  private:
    sigset_t previous_;
};

// The part of `path` up to and including its last "/" (empty for a name in this folder).
std::string FolderPart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file that writing `path` creates or replaces: the end of its chain of symlinks. Sets
// `st` and `exists` for it; 0, or the errno value that stops the writing.
int ResolveTarget(const std::string& path, std::string& target, struct stat& st, bool& exists) {
    exists = false;
    if (!path.empty() && path.back() == '/') {  // names a folder, existing or not
        return ::stat(path.c_str(), &st) == 0 ? EISDIR : errno;
    }
    if (::stat(path.c_str(), &st) == 0) {
        exists = true;
        if (!S_ISREG(st.st_mode)) {  // written where it is, or refused
            target = path;
            return 0;
        }
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) return errno;
        target = real;
        ::free(real);
        return 0;
    }
    if (errno != ENOENT) return errno;
    // Missing, or a symlink that dangles: the file its last link names is created.
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat entry {};
        if (::lstat(at.c_str(), &entry) != 0) {
            if (errno != ENOENT) return errno;
            if (at.back() == '/') return ENOENT;
            target = at;
            return 0;
        }
        if (!S_ISLNK(entry.st_mode)) return ENOENT;  // appeared meanwhile: not ours to take
        std::string to(static_cast<std::size_t>(entry.st_size > 0 ? entry.st_size : PATH_MAX),
                       '\0');
        const ssize_t got = ::readlink(at.c_str(), to.data(), to.size());
        if (got < 0) return errno;
        if (got == 0) return ENOENT;
        to.resize(static_cast<std::size_t>(got));
        at = to.front() == '/' ? to : FolderPart(at) + to;
    }
    return ELOOP;
}

}  // namespace

TextWriter::~TextWriter() { Abandon(); }

Status TextWriter::Open(const std::string& path) {
    Abandon();
    std::string target;
    struct stat st {};
    bool exists = false;
    if (const int err = ResolveTarget(path, target, st, exists)) return Status::FromErrno(err);
    if (exists && S_ISDIR(st.st_mode)) return Status::FromErrno(EISDIR);
    if (exists && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode))) {
        // A device or a pipe takes the text where it is: nothing to replace.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return Status::FromErrno(errno);
        target_ = target;
        fd_ = fd;
    } else {
        if (exists && !S_ISREG(st.st_mode))
            return Status::Failure(S_ISSOCK(st.st_mode) ? "Is a socket" : kNotRegular);
        // A file the user may not write is not replaced behind their back.
        if (exists && ::access(target.c_str(), W_OK) != 0) return Status::FromErrno(errno);
        // A short name of fixed length, so that any name the target may have fits beside it.
        std::string temp = FolderPart(target) + ".pkXXXXXX.tmp";
        int fd = -1;
        int slot = -1;
        {
            const CleanupSignalsBlocked blocked;
            InstallCleanupHandlers();
            fd = ::mkostemps(temp.data(), 4, O_CLOEXEC);
            if (fd >= 0) slot = RegisterTemp(temp);
        }
        if (fd < 0) return Status::FromErrno(errno);
        mode_t mode;
        if (exists) {
            mode = st.st_mode & 07777;
            // Keeps the owner and group where the process may give them (root, or a group
            // of the user's own); elsewhere the file is the user's, as any new file is.
            if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            }
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ::fchmod(fd, mode);
        target_ = target;
        temp_ = temp;
        tempSlot_ = slot;
        fd_ = fd;
    }
    buffer_.resize(kWriteBlock);
    used_ = 0;
    error_.clear();
    return Status::Success();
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

Status TextWriter::Commit() {
    if (fd_ < 0) return Status::FromErrno(EBADF);
    Flush();
    if (::close(fd_) != 0 && error_.empty()) error_ = Reason(errno);
    fd_ = -1;
    if (error_.empty() && !temp_.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0) {
        error_ = Reason(errno);
    }
    if (!error_.empty()) {
        DropTemp();
        return Status::Failure(error_);
    }
    temp_.clear();
    UnregisterTemp(tempSlot_);
    tempSlot_ = -1;
    std::vector<char>().swap(buffer_);
    return Status::Success();
}

void TextWriter::DropTemp() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
    UnregisterTemp(tempSlot_);  // after the unlink: a signal meanwhile still removes it
    tempSlot_ = -1;
    temp_.clear();
}

void TextWriter::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    DropTemp();
    used_ = 0;
}

}  // namespace polyknit
