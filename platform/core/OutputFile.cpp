#include "OutputFile.h"

#include "FileSystem.h"
#include "IniFiles.h"
#include "Os.h"

#include <cerrno>

namespace {
// A read-only file is refused as the shell's ">" refuses it: the rename of
// the atomic write would replace it all the same.
bool replaceRegularFile(const std::string& path, std::string_view content) {
    if (FileFactsOfPath(path).Kind == FileKind::Regular && os::IsReadOnly(path)) {
        errno = EACCES;
        return false;
    }
    return WriteFileAtomically(path, std::string(content));
}
} // namespace

#ifdef _WIN32
// Windows has no FIFOs or descriptor names to write in place; a device name
// such as NUL is refused by the atomic write, which never replaces one.
OutputTarget OutputTargetOf(const std::string&, int& descriptor) {
    descriptor = -1;
    return OutputTarget::NewOrRegularFile;
}

bool WriteOutputFile(const std::string& path, std::string_view content) {
    return replaceRegularFile(path, content);
}
#else
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// N of "/dev/fd/N" or "/proc/self/fd/N".
std::optional<int> descriptorNumber(std::string_view path) {
    for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!path.starts_with(prefix))
            continue;
        const std::string_view digits = path.substr(prefix.size());
        if (digits.empty() || digits.size() > 6)
            return std::nullopt;
        int n = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
            n = n * 10 + (c - '0');
        }
        return n;
    }
    return std::nullopt;
}

// Follows symbolic links as far as one of our descriptors: /dev/stdout is a
// link to /proc/self/fd/1, whose own link names a pipe or a deleted file.
std::optional<int> descriptorNamed(std::string path) {
    for (int hop = 0; hop < 16; ++hop) {
        if (auto n = descriptorNumber(path))
            return n;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
        if (length <= 0 || length == static_cast<ssize_t>(sizeof buffer))
            return std::nullopt;
        std::string target(buffer, static_cast<std::size_t>(length));
        if (target.front() != '/') {
            const std::size_t slash = path.rfind('/');
            target =
                (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
        path = std::move(target);
    }
    return std::nullopt;
}

} // namespace

OutputTarget OutputTargetOf(const std::string& path, int& descriptor) {
    if (auto n = descriptorNamed(path)) {
        if (::fcntl(*n, F_GETFD) < 0)
            return OutputTarget::Unusable;
        descriptor = *n;
        return OutputTarget::Descriptor;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? OutputTarget::NewOrRegularFile : OutputTarget::Unusable;
    if (S_ISREG(st.st_mode))
        return OutputTarget::NewOrRegularFile;
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))
        return OutputTarget::Stream;
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return OutputTarget::Unusable;
}

bool WriteOutputFile(const std::string& path, std::string_view content) {
    int descriptor = -1;
    switch (OutputTargetOf(path, descriptor)) {
    case OutputTarget::NewOrRegularFile:
        return replaceRegularFile(path, content);
    case OutputTarget::Descriptor:
        return os::WriteAll(descriptor, content);
    case OutputTarget::Stream: {
        // No O_CREAT: what stands there is written to, never made anew. A
        // FIFO's open waits for its reader, as any writer of a FIFO does.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return false;
        const bool ok = os::WriteAll(fd, content);
        const int saved = errno;
        if (::close(fd) != 0 && ok)
            return false;
        errno = saved;
        return ok;
    }
    case OutputTarget::Unusable:
        return false;
    }
    return false;
}
#endif
