// The operating system interface on Linux and the other POSIX systems.

#include "Os.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sched.h>
#include <string_view>
#include <sys/file.h>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {
FileFacts factsOf(int statResult, const struct stat& st) {
    FileFacts facts;
    if (statResult != 0) {
        facts.Error = errno;
        return facts;
    }
    facts.Modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (S_ISREG(st.st_mode)) {
        facts.Kind = FileKind::Regular;
        facts.Size = static_cast<std::uint64_t>(st.st_size);
    } else {
        facts.Kind = S_ISDIR(st.st_mode) ? FileKind::Folder : FileKind::Other;
    }
    return facts;
}

int fdOf(const File& file) {
    return static_cast<int>(file.Native());
}

// A writer that breaks our read lease raises SIGIO, whose default action ends
// the process; the lease goes with the file's closing anyway.
void ignoreLeaseBreaks() {
    static const bool ignored = [] {
#ifdef SIGIO
        std::signal(SIGIO, SIG_IGN);
#endif
        return true;
    }();
    (void)ignored;
}

} // namespace

void File::Close() {
    if (native_ != -1)
        ::close(static_cast<int>(native_));
    native_ = -1;
}

FileFacts FactsOfPath(const std::string& path) {
    struct stat st {};
    return factsOf(::stat(path.c_str(), &st), st);
}

FileFacts FactsOfFile(const File& file) {
    struct stat st {};
    return factsOf(::fstat(fdOf(file), &st), st);
}

std::optional<LocalTime> LastWriteLocalTime(const std::string& path) {
    struct stat st {};
    struct tm local {};
    if (::stat(path.c_str(), &st) != 0 || !::localtime_r(&st.st_mtime, &local))
        return std::nullopt;
    return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min};
}

int OpenForReading(const std::string& path, Writers writers, File& file) {
    if (writers == Writers::Refused)
        ignoreLeaseBreaks();
    // Without O_NONBLOCK, opening a FIFO waits for a writer, possibly forever.
    File opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!opened.IsOpen())
        return errno;
        // A read lease is refused while any process has the file open for writing;
        // where leases are not to be had at all (another owner's file), we read without.
#ifdef F_SETLEASE
    if (writers == Writers::Refused && ::fcntl(fdOf(opened), F_SETLEASE, F_RDLCK) != 0 &&
        errno == EAGAIN)
        return EAGAIN;
#endif
    const int flags = ::fcntl(fdOf(opened), F_GETFL);
    if (flags < 0 || ::fcntl(fdOf(opened), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return errno;
    file = std::move(opened);
    return 0;
}

int Read(const File& file, char* data, std::size_t size, std::size_t& got) {
    for (;;) {
        const ssize_t n = ::read(fdOf(file), data, size);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

int ReadAt(const File& file, std::uint64_t at, char* data, std::size_t size, std::size_t& got) {
    for (;;) {
        const ssize_t n = ::pread(fdOf(file), data, size, static_cast<off_t>(at));
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

namespace {
constexpr std::uintptr_t largePage = std::uintptr_t{2} << 20;

// What TakePages maps for bytes: whole large pages from one on, whole pages below.
std::uintptr_t takenLength(std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t unit = bytes >= largePage ? largePage : page;
    return (std::max<std::uintptr_t>(bytes, 1) + unit - 1) & ~(unit - 1);
}
} // namespace

void* TakePages(std::size_t bytes, PageTail tail) {
    const std::uintptr_t length = takenLength(bytes);
    // Taken with a large page's room to spare, so that it can start on one.
    const std::uintptr_t span = length + largePage;
    void* taken = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (taken == MAP_FAILED)
        throw std::bad_alloc();
    const auto first = reinterpret_cast<std::uintptr_t>(taken);
    const std::uintptr_t begin = (first + largePage - 1) & ~(largePage - 1);
    if (begin > first)
        ::munmap(taken, begin - first);
    if (first + span > begin + length)
        ::munmap(reinterpret_cast<void*>(begin + length), first + span - begin - length);
#ifdef MADV_HUGEPAGE
    const std::uintptr_t advised = tail == PageTail::Large ? length : bytes & ~(largePage - 1);
    if (bytes >= largePage && advised > 0)
        ::madvise(reinterpret_cast<void*>(begin), advised, MADV_HUGEPAGE);
#else
    (void)tail;
#endif
    return reinterpret_cast<void*>(begin);
}

void GivePagesBack(void* data, std::size_t bytes) {
    ::munmap(data, takenLength(bytes));
}

unsigned ProcessorsAvailable() {
#if defined(__linux__)
    // The affinity mask, not the machine: a container or taskset may allow fewer.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1u;
}

bool LargePagesOffered() {
    // "always" or "madvise" chosen: the choice is the word in brackets.
    static const bool offered = [] {
        const int fd = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        char setting[128] = {};
        const ssize_t n = ::read(fd, setting, sizeof setting - 1);
        ::close(fd);
        const std::string_view text(setting, n > 0 ? static_cast<std::size_t>(n) : 0);
        return text.find("[always]") != std::string_view::npos ||
               text.find("[madvise]") != std::string_view::npos;
    }();
    return offered;
}

bool IsReadOnly(const std::string& path) {
    struct stat st {};
    return ::access(path.c_str(), W_OK) != 0 ||
           (::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0);
}

std::string FinalPath(const std::string& path) {
    std::string final = path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        final = real;
        std::free(real);
    }
    return final;
}

bool ReplaceFileAtomically(const std::string& target, const std::string& tempTemplate,
                           std::string_view content) {
    std::string temp = tempTemplate;
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = true;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ok = ::fchmod(fd, 0666 & ~mask) == 0;
    }
    ok = ok && WriteAll(fd, content) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok)
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

namespace {
// A lock file that is no regular file (a link, a FIFO, a folder) is not ours to use.
File openLockFile(const std::string& path) {
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    File file(::open(path.c_str(), O_RDWR | O_CREAT | flags, 0666));
    if (!file.IsOpen() && errno == EACCES) // another user's lock file still locks for us
        file = File(::open(path.c_str(), O_RDONLY | flags));
    if (file.IsOpen() && FactsOfFile(file).Kind != FileKind::Regular)
        file.Close();
    return file;
}

// Whether path still names the open file: a holder removes the lock file as
// it lets go, and whoever got the lock on the removed one must try again.
bool stillNamedBy(const File& file, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fdOf(file), &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}
} // namespace

LockResult TryLock(const std::string& path, File& file) {
    file = openLockFile(path);
    if (!file.IsOpen())
        return LockResult::Failed;
    int locked = 0;
    while ((locked = ::flock(fdOf(file), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        const bool busy = errno == EWOULDBLOCK;
        file.Close();
        return busy ? LockResult::Busy : LockResult::Unsupported;
    }
    if (stillNamedBy(file, path))
        return LockResult::Held;
    file.Close(); // locked a file its holder removed: the next try makes a new one
    return LockResult::Busy;
}

void Unlock(const std::string& path, File& file) {
    if (!file.IsOpen())
        return;
    // Removed while still held, so that no one takes a lock on a file that is gone.
    ::unlink(path.c_str());
    file.Close();
}

std::string CurrentFolder() {
    std::string buffer(PATH_MAX, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

std::string DeletedCurrentFolder() {
    // Linux names a deleted current folder by the path it had and " (deleted)".
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/cwd", buffer, sizeof buffer);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof buffer) || buffer[0] != '/')
        return {};
    std::string folder(buffer, static_cast<std::size_t>(n));
    constexpr std::string_view deleted = " (deleted)";
    if (folder.ends_with(deleted))
        folder.resize(folder.size() - deleted.size());
    return folder;
}

std::string ProgramFile() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::optional<std::string> NativeCommandLine() {
    return std::nullopt;
}

std::vector<std::string> Arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return args;
}

bool WriteStandardOutput(std::string_view text) {
    return WriteAll(STDOUT_FILENO, text);
}

bool WriteStandardError(std::string_view text) {
    return WriteAll(STDERR_FILENO, text);
}

namespace {
// Gives the whole pages within a buffer advice about their use.
void adviseWholePages(void* data, std::size_t bytes, int advice) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, advice);
}
} // namespace

void AdviseLargeBuffer([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    adviseWholePages(data, bytes, MADV_HUGEPAGE);
#endif
}

void ReleaseLargeBuffer(void* data, std::size_t bytes) {
    adviseWholePages(data, bytes, MADV_DONTNEED);
}

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Large blocks too come from the heap, which is never trimmed: a block
    // freed by one stage is the next stage's, its pages already there.
    ::mallopt(M_ARENA_MAX, 1);
    ::mallopt(M_MMAP_THRESHOLD, 1 << 30);
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

struct Worker::State {
    std::function<void()> work;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread thread;
};

Worker::Worker(std::function<void()> work) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.work = std::move(work);
    try {
        s.thread = std::thread([&s] {
            s.work();
            const std::lock_guard<std::mutex> lock(s.mutex);
            s.done = true;
            s.ended.notify_all();
        });
    } catch (const std::system_error&) {
        s.work();
        s.done = true;
    }
}

Worker::~Worker() {
    if (state_->thread.joinable())
        state_->thread.join();
}

bool Worker::WaitFor(int ms) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    return s.ended.wait_for(lock, std::chrono::milliseconds(ms), [&s] { return s.done; });
}

namespace {
std::atomic<bool> heapPrefersLargePages{false};
}

void PreferLargePages([[maybe_unused]] std::size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // The heap grows by that much at once and keeps it (nothing is touched,
    // so nothing is resident yet); what is built next is cut from it.
    void* block = bytes < (std::size_t{1} << 30) ? ::malloc(bytes) : nullptr;
    if (!block)
        return;
    const auto first = reinterpret_cast<std::uintptr_t>(block);
    ::free(block);
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    if (end < first + bytes)
        return; // not the heap's top: a block of its own, given back
    const std::uintptr_t begin = (first + largePage - 1) & ~(largePage - 1);
    const std::uintptr_t last = end & ~(largePage - 1);
    if (last > begin && ::madvise(reinterpret_cast<void*>(begin), last - begin, MADV_HUGEPAGE) == 0)
        heapPrefersLargePages = true;
#endif
}

bool HeapPrefersLargePages() {
    return heapPrefersLargePages;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

bool WriteAll(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Writing a report where the user points it (OutputFile).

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
} // namespace

// Follows symbolic links as far as one of our descriptors: /dev/stdout is a
// link to /proc/self/fd/1, whose own link names a pipe or a deleted file.
std::optional<NamedDescriptor> DescriptorNamed(const std::string& named) {
    std::string path = named;
    for (int hop = 0; hop < 16; ++hop) {
        if (auto n = descriptorNumber(path))
            return NamedDescriptor{*n, ::fcntl(*n, F_GETFD) >= 0};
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

WritePlace WritePlaceOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? WritePlace::Replaceable : WritePlace::Unusable;
    if (S_ISREG(st.st_mode))
        return WritePlace::Replaceable;
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))
        return WritePlace::InPlace;
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return WritePlace::Unusable;
}

bool WriteInPlace(const std::string& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    const bool ok = WriteAll(fd, content);
    const int saved = errno;
    if (::close(fd) != 0 && ok)
        return false;
    errno = saved;
    return ok;
}

} // namespace os
