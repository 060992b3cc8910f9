#include "FileSystem.h"

#include "SysUtils.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
FileFacts factsOf(int statResult, const struct stat& st) {
    FileFacts facts;
    if (statResult != 0) {
        facts.Error = errno;
        return facts;
    }
    if (S_ISREG(st.st_mode)) {
        facts.Kind = FileKind::Regular;
        facts.Size = static_cast<std::uint64_t>(st.st_size);
    } else {
        facts.Kind = S_ISDIR(st.st_mode) ? FileKind::Folder : FileKind::Other;
    }
    return facts;
}
} // namespace

FileFacts FileFactsOfPath(const std::string& path) {
    struct stat st {};
    return factsOf(::stat(path.c_str(), &st), st);
}

FileFacts FileFactsOfOpenFile(int fd) {
    struct stat st {};
    return factsOf(::fstat(fd, &st), st);
}

void RequireReadableFile(const FileFacts& facts, const std::string& path) {
    switch (facts.Kind) {
    case FileKind::Missing:
        RaiseFileError(facts.Error);
    case FileKind::Folder:
        RaiseFileError(EISDIR);
    case FileKind::Other:
        // A FIFO or a device could keep a read waiting, or never end it.
        RaiseFileError(EACCES);
    case FileKind::Regular:
        if (facts.Size > MaxReadableFileSize)
            RaiseFileTooLarge(path);
        return;
    }
}

void RaiseFileTooLarge(std::string_view path) {
    throw EInOutError(8, "File \"" + std::string(path) + "\" is too large to read");
}

namespace {
// A lock file that is no regular file (a link, a FIFO, a folder) is not ours to use.
int openLockFile(const std::string& path) {
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0666);
    if (fd < 0 && errno == EACCES) // another user's lock file still locks for us
        fd = ::open(path.c_str(), O_RDONLY | flags);
    if (fd >= 0 && FileFactsOfOpenFile(fd).Kind != FileKind::Regular) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

// Whether path still names the file open as fd: a holder removes the lock
// file as it lets go, and whoever got the lock on the removed one must retry.
bool stillNamedBy(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}
} // namespace

FileLock::FileLock(std::string lockPath, std::chrono::milliseconds patience)
    : path_(std::move(lockPath)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (fd_ < 0 && (fd_ = openLockFile(path_)) < 0) {
            outcome_ = Outcome::Failed;
            return;
        }
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            if (stillNamedBy(fd_, path_)) {
                outcome_ = Outcome::Held;
                return;
            }
            ::close(fd_);
            fd_ = -1;
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EWOULDBLOCK) {
            ::close(fd_);
            fd_ = -1;
            outcome_ = Outcome::Unsupported;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = -1;
            outcome_ = Outcome::Busy;
            return;
        }
        if (fd_ >= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

FileLock::~FileLock() {
    if (fd_ < 0)
        return;
    // Removed while still held, so that no one takes a lock on a file that is gone.
    ::unlink(path_.c_str());
    ::close(fd_);
}

std::string CurrentFolderPath() {
    std::string folder = GetCurrentDir();
    if (!folder.empty())
        return folder;
    // Linux names a deleted current folder by the path it had and " (deleted)".
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/cwd", buffer, sizeof buffer);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof buffer) || buffer[0] != '/')
        return {};
    folder.assign(buffer, static_cast<std::size_t>(n));
    constexpr std::string_view deleted = " (deleted)";
    if (folder.ends_with(deleted))
        folder.resize(folder.size() - deleted.size());
    return folder;
}
