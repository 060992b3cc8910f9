/*
 * Asks the os layer for facts about paths and open files, raises exceptions for files unfit to
 * read, and holds a lock file for the life of an object. Facts taken before a read serve twice:
 * RequireReadableFile judges them first, and RequireUnchanged compares them with fresh ones after
 * the last byte.
 */
#include "FileSystem.h"

#include "SysUtils.h"

#include <cerrno>
#include <thread>

FileFacts FileFactsOfPath(const std::string& path) {
    return os::FactsOfPath(path);
}

FileFacts FileFactsOfOpenFile(const os::File& file) {
    return os::FactsOfFile(file);
}

bool SameFile(const std::string& a, const std::string& b) {
    const std::optional<os::FileIdentity> first = os::IdentityOf(a);
    // Testing first matters: two paths without an identity would otherwise compare equal as empty
    // optionals.
    return first && first == os::IdentityOf(b);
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

void RequireUnchanged(const os::File& file, const FileFacts& before, std::uint64_t read,
                      std::string_view path) {
    // The facts come from the open handle, so another file put at path meanwhile is not mistaken
    // for this one.
    const FileFacts now = FileFactsOfOpenFile(file);
    if (read != before.Size || now.Kind != before.Kind || now.Size != before.Size ||
        now.Modified != before.Modified)
        RaiseFileChanged(path);
}

void RaiseFileChanged(std::string_view path) {
    throw EFileChanged("File \"" + std::string(path) + "\" changed while it was read");
}

FileLock::FileLock(std::string lockPath, std::chrono::milliseconds patience)
    : path_(std::move(lockPath)) {
    // The steady clock keeps the wait independent of changes to the system time. The deadline is
    // checked after an attempt, so even zero patience gets one try.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const os::LockResult result = os::TryLock(path_, file_);
        if (result != os::LockResult::Busy) {
            outcome_ = result == os::LockResult::Held          ? Outcome::Held
                       : result == os::LockResult::Unsupported ? Outcome::Unsupported
                                                               : Outcome::Failed;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            outcome_ = Outcome::Busy;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

FileLock::~FileLock() {
    // Any other outcome means this object holds no lock to release.
    if (outcome_ == Outcome::Held)
        os::Unlock(path_, file_);
}

std::string CurrentFolderPath() {
    std::string folder = GetCurrentDir();
    return folder.empty() ? os::DeletedCurrentFolder() : folder;
}
