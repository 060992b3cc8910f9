#include "FileSystem.h"

#include "SysUtils.h"

#include <cerrno>

FileFacts FileFactsOfPath(const std::string& path) {
    return os::FactsOfPath(path);
}

FileFacts FileFactsOfOpenFile(const os::File& file) {
    return os::FactsOfFile(file);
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
