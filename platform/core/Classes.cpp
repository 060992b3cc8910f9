#include "Classes.h"

#include "SysUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int TStringList::IndexOf(std::string_view text) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (AnsiSameText(items_[i], text))
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.emplace_back(text.substr(start));
    return lines;
}

void TStringList::SetText(std::string_view text) {
    items_ = SplitLines(text);
}

namespace {
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

std::string ReadWholeFile(const std::string& path) {
    Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        RaiseFileError(errno);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        RaiseFileError(errno);
    if (S_ISDIR(st.st_mode))
        RaiseFileError(EISDIR);
    std::string content;
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        content.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            RaiseFileError(errno);
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

void TStringList::LoadFromFile(const std::string& path) {
    SetText(ReadWholeFile(path));
}

static bool needsQuotes(std::string_view item) {
    for (char c : item) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 32 || c == '"' || c == ',')
            return true;
    }
    return false;
}

std::string TStringList::CommaText() const {
    // A lone empty item must still read back as one item.
    if (items_.size() == 1 && items_[0].empty())
        return "\"\"";
    std::string result;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > 0)
            result += ',';
        const std::string& item = items_[i];
        if (!needsQuotes(item)) {
            result += item;
            continue;
        }
        result += '"';
        for (char c : item) {
            if (c == '"')
                result += '"';
            result += c;
        }
        result += '"';
    }
    return result;
}

void TStringList::SetCommaText(std::string_view text) {
    items_.clear();
    std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    const std::size_t n = text.size();
    auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t i = 0;
    while (i < n && isSpace(text[i]))
        ++i;
    while (i < n) {
        std::string item;
        if (text[i] == '"') {
            // Quoted item: a doubled quote stands for one; an unclosed quote
            // runs to the end of the text.
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            std::size_t b = i;
            while (i < n && !isSpace(text[i]) && text[i] != ',')
                ++i;
            item.assign(text.substr(b, i - b));
        }
        items_.push_back(std::move(item));
        while (i < n && isSpace(text[i]))
            ++i;
        if (i < n && text[i] == ',') {
            if (i + 1 == n)
                items_.emplace_back(); // a trailing comma ends with an empty item
            ++i;
            while (i < n && isSpace(text[i]))
                ++i;
        }
    }
}
