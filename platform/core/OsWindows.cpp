// The operating system interface on Windows: the wide (UTF-16) calls, with
// our UTF-8 paths converted at this border. No signals here: Windows has no
// lease to break, share modes do that work.

#include "Os.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <io.h>
#include <limits>
#include <new>

namespace os {

namespace {

// File keeps the HANDLE as an integer, so this cast only undoes the one made when the file was
// opened.
HANDLE handleOf(const File& file) {
    return reinterpret_cast<HANDLE>(file.Native());
}

// The conversion calls take an int length. A plain cast of 0xFFFFFFFF would give -1, which they
// read as "ends at the null", and a string_view need not have one.
int toInt(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

// UTF-8 first; what is no valid UTF-8 can only be meant in the ANSI code page.
std::wstring widen(std::string_view text) {
    // The conversion calls report a length of zero as an error, so empty text must return before
    // them.
    if (text.empty())
        return {};
    UINT codePage = CP_UTF8;
    // With this flag an invalid byte makes the call return 0 instead of putting in a replacement
    // character. That 0 is what triggers the second try: a lone byte E9 before a plain letter
    // fails as UTF-8 and is then read in the ANSI code page.
    DWORD flags = MB_ERR_INVALID_CHARS;
    // A null buffer of size 0 asks only for the length. As the input length is explicit, n counts
    // no terminating null.
    int n = ::MultiByteToWideChar(codePage, flags, text.data(), toInt(text.size()), nullptr, 0);
    if (n == 0) {
        codePage = CP_ACP;
        flags = 0;
        n = ::MultiByteToWideChar(codePage, flags, text.data(), toInt(text.size()), nullptr, 0);
    }
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(codePage, flags, text.data(), toInt(text.size()), wide.data(), n);
    return wide;
}

// The reverse of widen, always to UTF-8. With no flags set, an unpaired surrogate, which a Windows
// file name may hold, becomes U+FFFD, so such a name does not convert back to itself.
std::string narrow(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), toInt(wide.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), toInt(wide.size()), text.data(), n, nullptr,
                          nullptr);
    return text;
}

// The file errors in the POSIX terms the rest of the program speaks.
int errnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return ENOENT;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_PIPE_BUSY:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

// Call it straight after the failed call, since a later system call may overwrite the thread's
// last error.
int lastErrno() {
    return errnoOf(::GetLastError());
}

// The full path, in which Windows also turns a reserved name such as CON or
// NUL, in any folder, into the device path \\.\CON.
std::wstring fullPath(const std::wstring& path) {
    // With no buffer the call returns the size needed, counting the terminating null. The second
    // call returns the length without it, so success means used < n.
    const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    std::wstring full(n, L'\0');
    const DWORD used = ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    // If the current folder changed between the two calls, the result may no longer fit. The
    // string is then emptied and the path comes back as given.
    full.resize(used < n ? used : 0);
    return full.empty() ? path : full;
}

bool isLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// A device (a pipe, a console, a port, \\?\GLOBALROOT...) rather than a file on
// a drive or a share: \\.\X and \\?\X other than \\?\C:\ and \\?\UNC\.
bool isDevicePath(const std::wstring& path) {
    // The check runs on the full path so that bare names are caught too: NUL becomes \\.\NUL and
    // counts as a device. For \\server\share the third character is neither a dot nor a question
    // mark, so it does not.
    const std::wstring full = fullPath(path);
    if (full.size() < 4 || (full[0] != L'\\' && full[0] != L'/') ||
        (full[1] != L'\\' && full[1] != L'/') || (full[2] != L'.' && full[2] != L'?') ||
        (full[3] != L'\\' && full[3] != L'/'))
        return false;
    // What follows the four-character prefix decides: \\?\C:\a leaves C:\a, a drive, and
    // \\?\UNC\server\share leaves UNC\, a share. Anything else is a device.
    const std::wstring_view rest = std::wstring_view(full).substr(4);
    const bool drive = rest.size() >= 2 && isLetter(rest[0]) && rest[1] == L':';
    const bool unc = rest.size() >= 4 && (rest[0] == L'U' || rest[0] == L'u') &&
                     (rest[1] == L'N' || rest[1] == L'n') && (rest[2] == L'C' || rest[2] == L'c') &&
                     (rest[3] == L'\\' || rest[3] == L'/');
    return !drive && !unc;
}

FileFacts factsOfHandle(HANDLE handle) {
    FileFacts facts;
    // Pipes and consoles have no size or time to ask for, so they are sorted out before the query
    // below, which would fail on them.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        facts.Kind = FileKind::Other;
        return facts;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        // Kind keeps its default here; Error is what tells the caller that the query failed.
        facts.Error = lastErrno();
        return facts;
    }
    // The two halves form one 64-bit count of 100-nanosecond steps since 1601. LastWriteLocalTime
    // splits it again in the same way.
    facts.Modified =
        static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                  info.ftLastWriteTime.dwLowDateTime);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        facts.Kind = FileKind::Folder;
    } else {
        facts.Kind = FileKind::Regular;
        facts.Size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    }
    return facts;
}

// Opens only to look: no data access, so no share mode stands in the way.
HANDLE openToLook(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Loops because one WriteFile call may take less than it was offered. Empty text succeeds without
// touching the handle.
bool writeAll(HANDLE handle, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD put = 0;
        // WriteFile counts in 32 bits. Without the cap of 1 GiB, a remainder of exactly 4 GiB
        // would be cast to 0.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 30));
        // A successful write of zero bytes counts as failure, or the loop would never end.
        if (!::WriteFile(handle, text.data() + done, chunk, &put, nullptr) || put == 0)
            return false;
        done += put;
    }
    return true;
}

// The file a path names in the end, through symbolic links and junctions.
std::wstring finalPath(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // A path that is no reparse point itself is returned without being opened. Each failure
    // further down also falls back to the path as given.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    const HANDLE handle = openToLook(path);
    if (handle == INVALID_HANDLE_VALUE)
        return path;
    std::wstring final(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // When the buffer is too small, n is the size needed, including the null; on success it is the
    // length without it. So n >= size means "try again larger", and the same test after the second
    // call means giving up.
    if (n >= final.size()) {
        final.resize(n + 1);
        n = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    ::CloseHandle(handle);
    if (n == 0 || n >= final.size())
        return path;
    final.resize(n);
    return final;
}

// Six letters or digits, as a POSIX temporary file's name ends.
std::wstring uniqueSuffix() {
    // The counter separates calls made within the same clock tick, and being atomic it also does
    // so across threads. The process id separates programs running at once.
    static std::atomic<unsigned> counter{0};
    unsigned long long value = (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32) ^
                               ::GetTickCount64() ^ (counter++ * 0x9E3779B97F4A7C15ull);
    constexpr wchar_t digits[] = L"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::wstring text;
    // Takes base-62 digits from the lowest up: a value of 125 gives 1, then 2, then zeros, so
    // "120000". Names can still collide, which is why ReplaceFileAtomically retries.
    for (int i = 0; i < 6; ++i) {
        text += digits[value % 62];
        value /= 62;
    }
    return text;
}

} // namespace

void File::Close() {
    // -1 is INVALID_HANDLE_VALUE and marks a closed file. Resetting to it below makes a second
    // Close do nothing instead of closing a handle number that Windows may have given out again.
    if (native_ != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(native_));
    native_ = -1;
}

FileFacts FactsOfPath(const std::string& path) {
    const std::wstring wide = widen(path);
    FileFacts facts;
    // Checked before any open, because merely opening a device can act on it; opening a named
    // pipe, for one, connects to it.
    if (isDevicePath(wide)) {
        facts.Kind = FileKind::Other;
        return facts;
    }
    const HANDLE handle = openToLook(wide);
    if (handle == INVALID_HANDLE_VALUE) {
        facts.Error = lastErrno();
        return facts;
    }
    facts = factsOfHandle(handle);
    ::CloseHandle(handle);
    return facts;
}

FileFacts FactsOfFile(const File& file) {
    return factsOfHandle(handleOf(file));
}

std::optional<LocalTime> LastWriteLocalTime(const std::string& path) {
    const FileFacts facts = FactsOfPath(path);
    // A time of 0 stands for "not known", so it is not converted into a date in 1601.
    if (facts.Kind == FileKind::Missing || facts.Modified == 0) // a device path is not looked at
        return std::nullopt;
    const auto ticks = static_cast<std::uint64_t>(facts.Modified);
    const FILETIME written{static_cast<DWORD>(ticks & 0xffffffffu),
                           static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc{}, local{};
    // The null time zone means the current one. This call applies the daylight saving rule in
    // force on the date itself, so a summer file shows summer time in winter too.
    if (!::FileTimeToSystemTime(&written, &utc) ||
        !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return std::nullopt;
    return LocalTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute};
}

// Returns 0 or an errno value, and sets file only on success. Others may still rename or delete
// the file while it is open, as FILE_SHARE_DELETE is always given.
int OpenForReading(const std::string& path, Writers writers, File& file) {
    const std::wstring wide = widen(path);
    if (isDevicePath(wide))
        return EACCES;
    // Without FILE_SHARE_WRITE the open fails while another handle may write,
    // and no writer gets in until we close.
    DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE;
    if (writers == Writers::Allowed)
        share |= FILE_SHARE_WRITE;
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // EAGAIN tells a caller that refused writers that the file is in use now and may be free
        // later. With writers allowed, the same sharing violation becomes EACCES.
        return writers == Writers::Refused && error == ERROR_SHARING_VIOLATION ? EAGAIN
                                                                               : errnoOf(error);
    }
    file = File(reinterpret_cast<std::intptr_t>(handle));
    return 0;
}

// One call may deliver less than size, and at most 1 GiB, so callers must loop. A return of 0 with
// got at 0 means the end; on an error got is left unchanged.
int Read(const File& file, char* data, std::size_t size, std::size_t& got) {
    DWORD n = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30));
    if (!::ReadFile(handleOf(file), data, chunk, &n, nullptr)) {
        const DWORD error = ::GetLastError();
        // A pipe whose writer has closed its end reports ERROR_BROKEN_PIPE. For a reader that is
        // the normal end of the data, not a failure.
        if (error != ERROR_HANDLE_EOF && error != ERROR_BROKEN_PIPE)
            return errnoOf(error);
        n = 0;
    }
    got = n;
    return 0;
}

// The offset travels in the OVERLAPPED structure, split in halves: 0x100000010 becomes Offset 0x10
// and OffsetHigh 1. On a handle opened by OpenForReading the call still blocks, and it also moves
// the file position that Read continues from.
int ReadAt(const File& file, std::uint64_t at, char* data, std::size_t size, std::size_t& got) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD n = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30));
    if (!::ReadFile(handleOf(file), data, chunk, &n, &where)) {
        const DWORD error = ::GetLastError();
        // Reading at or past the end with an explicit offset fails with this code, where a plain
        // read would succeed with zero bytes. Both are reported as got = 0.
        if (error != ERROR_HANDLE_EOF)
            return errnoOf(error);
        n = 0;
    }
    got = n;
    return 0;
}

// The volume's serial number and the file's index on it together name the file, so two paths that
// reach one file, through a hard or symbolic link, give equal results.
std::optional<FileIdentity> IdentityOf(const std::string& path) {
    const std::wstring wide = widen(path);
    if (isDevicePath(wide))
        return std::nullopt;
    const HANDLE handle = openToLook(wide);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    if (!known)
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// The memory comes zeroed and must go back through GivePagesBack. VirtualAlloc refuses a size of
// 0, hence the minimum of one byte, which still yields a whole page.
void* TakePages(std::size_t bytes, PageTail) {
    // Large pages here need a privilege a user seldom holds: small ones.
    void* data = ::VirtualAlloc(nullptr, std::max<std::size_t>(bytes, 1), MEM_RESERVE | MEM_COMMIT,
                                PAGE_READWRITE);
    if (!data)
        throw std::bad_alloc();
    return data;
}

// MEM_RELEASE demands a size of 0 and frees the whole reservation, so data must be the exact
// address TakePages returned.
void GivePagesBack(void* data, std::size_t) {
    ::VirtualFree(data, 0, MEM_RELEASE);
}

bool LargePagesOffered() {
    return false;
}

unsigned ProcessorsAvailable() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    // Each set bit is one processor this process may run on: a mask of 0x0F gives 4, even on a
    // machine with more. The mask can be 0 when the threads span several processor groups, and
    // then the answer is 1.
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    return 1;
}

// Looks only at the read-only attribute, not at access rights. Folders are left out because on
// them the attribute does not forbid writing; a missing path gives false.
bool IsReadOnly(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (attributes & FILE_ATTRIBUTE_READONLY);
}

std::string FinalPath(const std::string& path) {
    std::wstring final = finalPath(fullPath(widen(path)));
    // \\?\C:\... and \\?\UNC\server\... back to their everyday forms.
    const std::wstring_view view = final;
    if (view.starts_with(L"\\\\?\\UNC\\"))
        final = L"\\" + final.substr(7);
    else if (view.starts_with(L"\\\\?\\") && view.size() > 6 && isLetter(view[4]) &&
             view[5] == L':')
        final = final.substr(4);
    return narrow(final);
}

// Writes a new file in full, then moves it over the target, so a reader finds the old content or
// the new, not a mixture. The template should lie on the target's volume: without
// MOVEFILE_COPY_ALLOWED a move to another volume fails.
bool ReplaceFileAtomically(const std::string& target, const std::string& tempTemplate,
                           std::string_view content) {
    const std::wstring wideTarget = widen(target);
    std::wstring temp = widen(tempTemplate);
    if (temp.size() < 6 || temp.substr(temp.size() - 6) != L"XXXXXX")
        return false;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        temp.replace(temp.size() - 6, 6, uniqueSuffix());
        // CREATE_NEW fails if the name exists, so another's file is never overwritten. Only that
        // collision earns a new suffix; other errors end at once, as a different name would not
        // cure them.
        handle = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // The data is flushed to disk before the rename, so that after a crash the target's name does
    // not lead to content that was never written.
    bool ok = writeAll(handle, content) && ::FlushFileBuffers(handle);
    // The handle shares with nobody, so it must be closed before the move can open the file.
    if (!::CloseHandle(handle))
        ok = false;
    // The replaced file's hidden or system mark stays with the name.
    const DWORD old = ::GetFileAttributesW(wideTarget.c_str());
    if (ok && old != INVALID_FILE_ATTRIBUTES)
        ::SetFileAttributesW(temp.c_str(), old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                                  FILE_ATTRIBUTE_ARCHIVE));
    if (ok)
        ok = ::MoveFileExW(temp.c_str(), wideTarget.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    // Reached only once our own temporary file exists, so the deletion cannot hit a file that was
    // there before.
    if (!ok)
        ::DeleteFileW(temp.c_str());
    return ok;
}

LockResult TryLock(const std::string& path, File& file) {
    // Opened by one handle at a time: the open itself is the lock. The file
    // goes with the last handle, also when its holder dies.
    const HANDLE handle =
        ::CreateFileW(widen(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION ? LockResult::Busy : LockResult::Failed;
    file = File(reinterpret_cast<std::intptr_t>(handle));
    // The handle is already in file at this point, so Close is enough to give it up when the path
    // turned out to be something other than a regular file.
    if (factsOfHandle(handle).Kind != FileKind::Regular) {
        file.Close();
        return LockResult::Failed;
    }
    return LockResult::Held;
}

void Unlock(const std::string&, File& file) {
    file.Close(); // and with it the lock file
}

std::string CurrentFolder() {
    const DWORD n = ::GetCurrentDirectoryW(0, nullptr);
    if (n == 0)
        return {};
    std::wstring folder(n, L'\0');
    const DWORD used = ::GetCurrentDirectoryW(n, folder.data());
    // The first call counts the null and the second does not, so used >= n means the folder
    // changed to a longer one in between.
    if (used == 0 || used >= n)
        return {};
    folder.resize(used);
    return narrow(folder);
}

std::string DeletedCurrentFolder() {
    return {}; // Windows does not delete a folder that is in use
}

std::string ProgramFile() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        // A path that does not fit is cut off and n equals the buffer size, so only n < size
        // proves it whole. Otherwise the buffer doubles, from 260 to 520 and so on.
        if (n < path.size()) {
            path.resize(n);
            return narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

std::optional<std::string> NativeCommandLine() {
    return narrow(::GetCommandLineW());
}

std::vector<std::string> Arguments(int argc, char** argv) {
    std::vector<std::string> args;
    int count = 0;
    // argv arrives in the ANSI code page and may have lost characters, so the wide command line is
    // split afresh. argv serves only if that fails. Both loops start at 1 to skip the program's
    // name.
    if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            args.push_back(narrow(wide[i]));
        ::LocalFree(wide);
        return args;
    }
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return args;
}

// Goes straight to the handle, past the C runtime's buffers, so text still waiting in stdout would
// appear after this.
bool WriteStandardOutput(std::string_view text) {
    return writeAll(::GetStdHandle(STD_OUTPUT_HANDLE), text);
}

bool WriteStandardError(std::string_view text) {
    return writeAll(::GetStdHandle(STD_ERROR_HANDLE), text);
}

// These hints and the ones below have no counterpart here and do nothing, so callers need no check
// for the platform.
void AdviseLargeBuffer(void*, std::size_t) {}

void ReleaseLargeBuffer(void*, std::size_t) {}

void KeepFreedMemoryForReuse() {}

void PreferLargePages(std::size_t) {}

bool HeapPrefersLargePages() {
    return false;
}

// The new thread holds a bare pointer to this, so it must stay in place until the thread ends. The
// destructor sees to that by waiting.
struct Worker::State {
    std::function<void()> work;
    HANDLE thread = nullptr;
};

namespace {
DWORD WINAPI runWork(void* state) {
    static_cast<Worker::State*>(state)->work();
    return 0;
}
} // namespace

Worker::Worker(std::function<void()> work) : state_(std::make_unique<State>()) {
    // Must be stored before the thread starts, since runWork may read it at once.
    state_->work = std::move(work);
    state_->thread = ::CreateThread(nullptr, 0, runWork, state_.get(), 0, nullptr);
    // Without a thread the work runs right here, and the constructor returns only when it is done.
    // From then on a null thread means "finished", which WaitFor and the destructor rely on.
    if (!state_->thread)
        state_->work();
}

// Blocks until the work has ended, however long it takes; nothing here tells the work to stop.
Worker::~Worker() {
    if (state_->thread) {
        ::WaitForSingleObject(state_->thread, INFINITE);
        ::CloseHandle(state_->thread);
    }
}

// True once the work is done, false if the time ran out first. 0 only asks, and -1 becomes
// INFINITE in the cast.
bool Worker::WaitFor(int ms) {
    return !state_->thread ||
           ::WaitForSingleObject(state_->thread, static_cast<DWORD>(ms)) == WAIT_OBJECT_0;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    // The search wants a pattern, not a folder: C:\data becomes C:\data\*, and an empty name means
    // the current folder.
    const std::wstring pattern = widen((folder.empty() ? std::string(".") : folder) + "\\*");
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    // A folder that cannot be listed gives the same empty list as one without entries.
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = narrow(found.cFileName);
        if (name != "." && name != "..")
            names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

// Writing a report where the user points it (OutputFile).

// The C runtime's descriptors, on the handles beneath them.
bool WriteAll(int fd, std::string_view text) {
    // Writing to the handle beneath also skips the runtime's text mode, so a line feed is not
    // turned into a carriage return and line feed.
    const std::intptr_t handle = ::_get_osfhandle(fd);
    return handle != -1 && writeAll(reinterpret_cast<HANDLE>(handle), text);
}

// No path counts as a name for an open descriptor here, so callers always go on to treat it as a
// path.
std::optional<NamedDescriptor> DescriptorNamed(const std::string&) {
    return std::nullopt;
}

// The same answer for each path, which leads callers to replace the file rather than write into
// it.
WritePlace WritePlaceOf(const std::string&) {
    return WritePlace::Replaceable;
}

// Never InPlace here, so never asked.
bool WriteInPlace(const std::string&, std::string_view) {
    // Sets errno so that a caller that reports the failure finds a defined reason instead of a
    // stale one.
    errno = EINVAL;
    return false;
}

} // namespace os
