#include "FileSystem.h"

#include "SysUtils.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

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
