#pragma once

// The few file-system facts and locks the readers and the settings file rely
// on, each a small function over the operating system's calls (Os.h).

#include "Os.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// The largest file the program reads: a listing's lines are addressed by
// 32-bit offsets.
inline constexpr std::uint64_t MaxReadableFileSize = UINT32_MAX;

// What stands at path, following symbolic links.
FileFacts FileFactsOfPath(const std::string& path);
// What an open file refers to.
FileFacts FileFactsOfOpenFile(const os::File& file);

// Whether a and b name one existing file, however each is spelled or linked.
bool SameFile(const std::string& a, const std::string& b);

// Raises EInOutError unless facts show a regular file of at most
// MaxReadableFileSize bytes: the file error of a missing one, "File access
// denied" for a folder, FIFO, device or socket, and RaiseFileTooLarge.
void RequireReadableFile(const FileFacts& facts, const std::string& path);

// Raises EInOutError 'File "<path>" is too large to read'.
[[noreturn]] void RaiseFileTooLarge(std::string_view path);

// Raises EFileChanged unless an open regular file, whose facts were before
// when its reading began, is as it was and read bytes were all it held: a
// file cut short, grown or written while it was read gives bytes of no one
// state of it.
void RequireUnchanged(const os::File& file, const FileFacts& before, std::uint64_t read,
                      std::string_view path);
// Raises EFileChanged 'File "<path>" changed while it was read'.
[[noreturn]] void RaiseFileChanged(std::string_view path);

// An exclusive lock shared by every process that names the same lock file,
// held until destroyed. The holder removes the lock file when it lets go, so
// none is left behind; a holder that dies lets go at once.
class FileLock {
public:
    enum class Outcome {
        Held,
        Busy,        // another holder kept it for all of the patience
        Unsupported, // the file system has no locks
        Failed       // the lock file cannot be made (a missing or read-only folder)
    };
    FileLock(std::string lockPath, std::chrono::milliseconds patience);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    Outcome Result() const { return outcome_; }

private:
    std::string path_;
    os::File file_;
    Outcome outcome_ = Outcome::Failed;
};

// The current folder; after it was deleted, the path it had. Empty when
// neither can be found.
std::string CurrentFolderPath();
