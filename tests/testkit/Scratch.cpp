/*
 * Gives tests real files, folders, pipes and child processes, and cleans up after them. Path
 * strings are UTF-8 and become fs::path only where the file system library or a wide Windows call
 * needs one. ScratchDir's destructor leaves the folder before deleting it. On POSIX, the two
 * helpers that fork talk to their child through pipes: HeldOpenForWriting waits for a report that
 * the file is open, and RunUnprivileged reads the result until the child's end closes.
 */
#include "testkit/Scratch.h"

#include "platform/core/Os.h"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {
// Going through u8string marks the bytes as UTF-8; a plain char string would be read in the
// system's narrow encoding on Windows.
fs::path pathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
} // namespace

ScratchDir::ScratchDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path() / ("zelmora-test-" + std::to_string(random() % 1000000000));
        // False means the name is already taken, so path_ stays empty and the loop draws another;
        // other failures throw.
        if (fs::create_directory(candidate))
            path_ = utf8Of(candidate);
    }
    if (path_.empty())
        throw std::runtime_error("cannot create a scratch folder");
    // Readable for all, so that a test can work in it without superuser rights.
    fs::permissions(pathOf(path_), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
}

ScratchDir::~ScratchDir() {
    // Comes first because Windows will not delete a process's current directory.
    Leave();
#ifdef _WIN32
    for (std::intptr_t pipe : pipes_)
        ::CloseHandle(reinterpret_cast<HANDLE>(pipe));
#endif
    // Taken by the calls below so that a failed clean-up does not throw out of the destructor.
    std::error_code ignored;
    // Folders made read-only by a test must not stop the clean-up.
    const fs::path root = pathOf(path_);
    // The iterator enters a folder only on increment, after the body has restored its rights, so
    // locked folders can still be walked. Symlinks are passed over because setting permissions
    // follows the link and would change its target, such as /dev/zero.
    for (auto it = fs::recursive_directory_iterator(root, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (!it->is_symlink(ignored)) // read-only files too, which Windows will not delete
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
}

std::string ScratchDir::File(const std::string& name) const {
    return path_ + PathDelim + name;
}

// Remembers one level only: a second Enter without a Leave would record the scratch folder itself
// as the place to return to.
void ScratchDir::Enter() {
    previous_ = utf8Of(fs::current_path());
    fs::current_path(pathOf(path_));
}

void ScratchDir::Leave() {
    // Empty means not entered, so Leave may be called twice, as happens when a test leaves before
    // the destructor does.
    if (!previous_.empty()) {
        std::error_code ignored;
        fs::current_path(pathOf(previous_), ignored);
        previous_.clear();
    }
}

std::string ScratchDir::Pipe(const std::string& name) {
#ifdef _WIN32
    // The process id and the running count keep names apart between parallel test processes and
    // between calls with the same name.
    const std::string path = "\\\\.\\pipe\\zelmora-test-" +
                             std::to_string(::GetCurrentProcessId()) + "-" +
                             std::to_string(pipes_.size()) + "-" + name;
    const HANDLE pipe = ::CreateNamedPipeW(pathOf(path).c_str(), PIPE_ACCESS_OUTBOUND,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot make the pipe " + path);
    // Kept open because the pipe's name exists only as long as a handle to it does.
    pipes_.push_back(reinterpret_cast<std::intptr_t>(pipe));
    return path;
#else
    const std::string path = File(name);
    if (::mkfifo(path.c_str(), 0644) != 0)
        throw std::runtime_error("cannot make the FIFO " + path);
    return path;
#endif
}

std::string ScratchDir::Device(const std::string& name) {
#ifdef _WIN32
    (void)name;
    return File("NUL");
#else
    const std::string path = File(name);
    fs::create_symlink("/dev/zero", path);
    return path;
#endif
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFile(const std::string& path) {
    std::ifstream in(pathOf(path), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

bool EntryExists(const std::string& path) {
    std::error_code ignored;
    // Looks at the link itself, so a dangling symlink counts as an entry.
    return fs::symlink_status(pathOf(path), ignored).type() != fs::file_type::not_found;
}

#ifdef _WIN32
HeldOpenForWriting::HeldOpenForWriting(const std::string& path) {
    const HANDLE file =
        ::CreateFileW(pathOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    holding_ = file != INVALID_HANDLE_VALUE;
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

HeldOpenForWriting::~HeldOpenForWriting() {
    if (holding_)
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}
#else
HeldOpenForWriting::HeldOpenForWriting(const std::string& path) {
    // The child reports over ready and waits on release. If either pipe fails, handle_ and child_
    // stay -1 and the destructor does nothing.
    int ready[2], release[2];
    if (::pipe(ready) != 0)
        return;
    if (::pipe(release) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    const pid_t writer = ::fork();
    if (writer == 0) { // the compiler, still writing
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
        // Reports '1' or '0', then blocks with the file open until the destructor writes a byte.
        // _exit skips the exit handlers and stdio buffers inherited from the test process.
        char byte = fd >= 0 ? '1' : '0';
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char byte = 0;
    // Blocks until the child has tried to open the file, so Holding() is settled when the
    // constructor returns.
    holding_ = writer > 0 && ::read(ready[0], &byte, 1) == 1 && byte == '1';
    ::close(ready[0]);
    handle_ = release[1];
    child_ = writer;
}

HeldOpenForWriting::~HeldOpenForWriting() {
    // The byte is needed: the child holds its own copy of the pipe's write end, so closing this
    // one would not end its read.
    if (handle_ >= 0) {
        (void)!::write(static_cast<int>(handle_), "x", 1);
        ::close(static_cast<int>(handle_));
    }
    // Also ensures that the file is closed again once the destructor returns.
    if (child_ > 0)
        ::waitpid(static_cast<pid_t>(child_), nullptr, 0);
}

std::string RunUnprivileged(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::string result;
        // The group goes first, since after giving up the user id the process could no longer
        // change it. Without root there is nothing to drop.
        if (::geteuid() == 0 && (::setegid(65534) != 0 || ::seteuid(65534) != 0)) {
            result = "!cannot drop rights";
        } else {
            // An exception must not unwind into the child's copy of the test runner, so it travels
            // back as text.
            try {
                result = body();
            } catch (const std::exception& error) {
                result = std::string("!") + error.what();
            }
        }
        ssize_t ignored = ::write(fds[1], result.data(), result.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buffer[4096];
    ssize_t got;
    // Reads to the end before waitpid; the other way round, a result larger than the pipe's buffer
    // would leave both processes waiting for each other.
    while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}
#endif
