#pragma once

// Every call the program makes into the operating system, behind one small
// interface: OsPosix.cpp (Linux) and OsWindows.cpp, one of them chosen by the
// build. Nothing else calls the system, so the rest of the program is the same
// on both.
//
// Paths are UTF-8 on Windows as well, turned into UTF-16 for the wide calls:
// any name Windows can hold can be named, and a report names a project the
// same way on both systems. A path that is no valid UTF-8 is taken in the ANSI
// code page, as the narrow Windows calls would. Failures come back as errno
// values (ENOENT, EACCES, ...), which RaiseFileError turns into the file errors.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
inline constexpr char PathDelim = '\\';
inline constexpr std::string_view LineBreak = "\r\n";
#else
inline constexpr char PathDelim = '/';
inline constexpr std::string_view LineBreak = "\n";
#endif

enum class FileKind { Missing, Regular, Folder, Other };

struct FileFacts {
    FileKind Kind = FileKind::Missing;
    std::uint64_t Size = 0; // of a regular file
    // When it was last written, in the system's own ticks: only for telling
    // one state of a file from another.
    std::int64_t Modified = 0;
    int Error = 0; // errno, when Missing
};

namespace os {

// An open file, closed when destroyed: a descriptor or a HANDLE, -1 for none
// in both.
class File {
public:
    File() = default;
    explicit File(std::intptr_t native) : native_(native) {}
    ~File() { Close(); }
    File(File&& other) noexcept : native_(std::exchange(other.native_, -1)) {}
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            Close();
            native_ = std::exchange(other.native_, -1);
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return native_ != -1; }
    std::intptr_t Native() const { return native_; }
    void Close();

private:
    std::intptr_t native_ = -1;
};

enum class Writers {
    Allowed, // others may go on writing while we read
    // Refused with EAGAIN while another has the file open for writing: the
    // compiler is still writing it. While we hold it, a writer waits (POSIX
    // lease) or is turned away (Windows share mode).
    Refused,
};

// What stands at path, following links. A device path (\\.\...) on Windows
// counts as Other without being opened: opening one can wait or act.
FileFacts FactsOfPath(const std::string& path);
FileFacts FactsOfFile(const File& file);

// A moment of the local clock, to the minute.
struct LocalTime {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0;
};
// When what stands at path was last written, by the local clock; nothing
// when nothing stands there.
std::optional<LocalTime> LastWriteLocalTime(const std::string& path);

// Opens path for reading without ever waiting, also not for a FIFO's writer.
// Returns 0 or an errno value.
int OpenForReading(const std::string& path, Writers writers, File& file);

// Reads up to size bytes; got is 0 at the end. Returns 0 or an errno value.
int Read(const File& file, char* data, std::size_t size, std::size_t& got);
// The same from a position of a regular file, which may be read so from
// several threads at once.
int ReadAt(const File& file, std::uint64_t at, char* data, std::size_t size, std::size_t& got);

// What tells one file from every other however it is named (a symbolic or
// hard link, another spelling of its path): its device or volume and its
// number there.
struct FileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Number = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the file path names, following links; nothing when there
// is none to be had (no such file, a device path on Windows).
std::optional<FileIdentity> IdentityOf(const std::string& path);

// Memory of its own for one large buffer, writable, never kept by the heap
// and given back whole with GivePagesBack. Where LargePagesOffered, one of a
// large page's size or more starts on a large page's boundary and is on large
// pages: all of it, or with PageTail::Small all but the tail beyond its last
// whole large page, for a buffer that is filled to its end and whose memory
// counts more than the tail's page faults. Raises std::bad_alloc when the
// system has no room.
enum class PageTail { Large, Small };
void* TakePages(std::size_t bytes, PageTail tail = PageTail::Large);
void GivePagesBack(void* data, std::size_t bytes);

// TakePages' memory for as long as it lives.
class PageBuffer {
public:
    PageBuffer() = default;
    explicit PageBuffer(std::size_t bytes, PageTail tail = PageTail::Large)
        : data_(static_cast<char*>(bytes ? TakePages(bytes, tail) : nullptr)), size_(bytes) {}
    ~PageBuffer() { Release(); }
    PageBuffer(PageBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    PageBuffer& operator=(PageBuffer&& other) noexcept {
        if (this != &other) {
            Release();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    char* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    void Release() {
        if (data_)
            GivePagesBack(data_, size_);
        data_ = nullptr;
        size_ = 0;
    }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Whether the system puts a buffer that asks for them on large pages.
bool LargePagesOffered();

// How many processors this process may run on at once (at least 1).
unsigned ProcessorsAvailable();

// Whether writing to path would be refused for its own sake: a read-only
// file (also for the superuser, whom POSIX access checks never refuse).
bool IsReadOnly(const std::string& path);

// The file path names in the end, through symbolic links, as an absolute
// path where the system tells it; path itself otherwise.
std::string FinalPath(const std::string& path);

// Replaces the file at target with content atomically: a temporary file
// named tempTemplate with its trailing six X's made unique (in target's
// folder), flushed to disk, then renamed over target. The replaced file's
// permissions or marks stay. False on any failure, target untouched and no
// temporary file left.
bool ReplaceFileAtomically(const std::string& target, const std::string& tempTemplate,
                           std::string_view content);

enum class LockResult {
    Held,
    Busy,        // another has it
    Unsupported, // the file system has no locks
    Failed       // the lock file cannot be made or is no regular file
};
// One try for the exclusive lock that every process naming the lock file at
// path shares, making the file when it is missing. Held: file holds it, and
// path still names the locked file.
LockResult TryLock(const std::string& path, File& file);
// Lets go of a held lock and removes its lock file, so that none is left
// behind and no one takes a lock on a file that is gone.
void Unlock(const std::string& path, File& file);

// The current folder, or empty when it cannot be found (deleted, say).
std::string CurrentFolder();

// The names of the entries of a folder (no "." or ".."); empty when it
// cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);
// The path the current folder had before it was deleted, where the system
// tells it; empty otherwise.
std::string DeletedCurrentFolder();

// Full path of the running program file; empty when the system cannot tell.
std::string ProgramFile();

// The whole command line as Windows keeps it, in UTF-8; nothing on POSIX,
// where only argv exists.
std::optional<std::string> NativeCommandLine();
// The arguments after the program, in UTF-8 on Windows whatever the ANSI code
// page; argv on POSIX.
std::vector<std::string> Arguments(int argc, char** argv);

// Writes all of text to standard output or standard error, byte for byte.
// Returns false when it could not.
bool WriteStandardOutput(std::string_view text);
// All of text to an open descriptor, across partial writes and interrupts.
bool WriteAll(int fd, std::string_view text);
bool WriteStandardError(std::string_view text);

// Asks for large pages for a big block about to be filled: on machines where
// every 4 KiB page fault is costly a million-line listing's tables fault more
// than they work. Only for LargeVector's tables (LargeVector.h), the one home
// of large pages; nothing where the system has no such hint.
void AdviseLargeBuffer(void* data, std::size_t bytes);
// Gives the pages of a big buffer about to be freed back at once, where a
// heap that keeps freed blocks would keep them; nothing elsewhere.
void ReleaseLargeBuffer(void* data, std::size_t bytes);

// For a short run that builds much in memory and then ends: memory that is
// freed stays with the process and serves what is built next, in one heap
// for every thread, as the first touch of a fresh page costs more than the
// work done on it. Nothing where the runtime has no such setting.
void KeepFreedMemoryForReuse();
// After KeepFreedMemoryForReuse: the next `bytes` the heap grows by come in
// large pages where the system has them, a large page costing a fraction of
// the first touches of its small ones. Rounding to large pages costs memory,
// more so where large blocks come from the heap too: a run with a memory
// bound takes those with TakePages. Nothing elsewhere.
void PreferLargePages(std::size_t bytes);
// Whether PreferLargePages has put the heap on large pages.
bool HeapPrefersLargePages();

// Work on a thread of its own from the start, where the runtime's threads
// may be missing (MinGW's win32 threads have no std::thread). Where no thread
// can be had the work is done at once, in the constructor. work must not
// throw. The destructor waits for it.
class Worker {
public:
    explicit Worker(std::function<void()> work);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    // Waits at most ms milliseconds; true once the work is done.
    bool WaitFor(int ms);

    struct State; // each side's own

private:
    std::unique_ptr<State> state_;
};

// Writing a report where the user points it (OutputFile).

// One of this process' descriptors that path names: /dev/fd/N,
// /proc/self/fd/N or a link to one, as /dev/stdout is. Open is false for a
// number that names no open descriptor. Nothing where path names none, and
// always on Windows, where no path names a descriptor.
struct NamedDescriptor {
    int Number = -1;
    bool Open = false;
};
std::optional<NamedDescriptor> DescriptorNamed(const std::string& path);

// What a writer meets at path, following links.
enum class WritePlace {
    Replaceable, // nothing, or a regular file
    InPlace,     // a FIFO or a character device, written where it stands
    Unusable     // a folder, a socket, a block device; errno tells which
};
// Windows has no FIFOs to write in place, and a device name such as NUL is
// refused by the atomic write, which never replaces one: all is Replaceable.
WritePlace WritePlaceOf(const std::string& path);

// Writes all of content to what stands at path (InPlace), never making it
// anew; a FIFO's open waits for its reader, as any writer of a FIFO does.
// False with errno on failure.
bool WriteInPlace(const std::string& path, std::string_view content);

} // namespace os
