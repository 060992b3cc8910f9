/*
 * Gives a fuzz run a scratch folder of its own, raw POSIX file access and readable failure
 * reports. The first call that needs the folder makes it and registers its removal at exit; later
 * calls reuse the path kept in one static string. A file that cannot be opened, read or written
 * ends in abort, as a broken invariant does, so callers get no error codes.
 */
#include "FuzzSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void fatal(const std::string& what) {
    std::fprintf(stderr, "fuzz support: %s\n", what.c_str());
    std::abort();
}

// Constructed on first use, before scratchFolder registers removeFolder. Exit works in reverse
// order, so the handler runs while the string still exists.
std::string& folder() {
    static std::string path;
    return path;
}

// Works one level deep: a subfolder would stay and make rmdir fail. Abort runs no exit handlers,
// so after Fail the files remain.
void removeFolder() {
    const std::string& path = folder();
    if (DIR* d = ::opendir(path.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                ::unlink((path + "/" + name).c_str());
        }
        ::closedir(d);
    }
    ::rmdir(path.c_str());
}

const std::string& scratchFolder() {
    std::string& path = folder();
    if (path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zelmora-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            fatal("cannot make a scratch folder from " + pattern);
        // mkdtemp has filled in the X's in place, so pattern now holds the real name; path stays
        // empty until the folder exists.
        path = pattern;
        std::atexit(removeFolder);
    }
    return path;
}

} // namespace

std::string ScratchFile(const std::string& name) {
    return scratchFolder() + "/" + name;
}

int ScratchEntries() {
    int count = 0;
    if (DIR* d = ::opendir(scratchFolder().c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                ++count;
        }
        ::closedir(d);
    }
    return count;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fatal("cannot open " + path + " for writing");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        // A short write is no error: 4 of 10 bytes put leaves 6 for the next turn. Zero counts as
        // failure, or the loop might not end.
        if (put <= 0)
            fatal("cannot write " + path);
        done += static_cast<std::size_t>(put);
    }
    ::close(fd);
}

std::string ReadBytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fatal("cannot open " + path + " for reading");
    std::string content;
    char buffer[1 << 14];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fatal("cannot read " + path);
        if (got == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

void Fail(std::string_view what, const std::string& detail) {
    std::fprintf(stderr, "\n*** invariant broken: %.*s\n", static_cast<int>(what.size()),
                 what.data());
    std::fprintf(stderr, "%s\n", detail.c_str());
    std::abort();
}

std::string Shown(std::string_view bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : bytes) {
        // Where char is signed, a byte above 127 would be negative and c >> 4 no valid index. A
        // line feed, 10, gives hex[0] and hex[10], so \x0a.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c >= 32 && c < 127) {
            out += ch;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + "\"";
}
