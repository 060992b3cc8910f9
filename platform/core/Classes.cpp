#include "Classes.h"

#include "SysUtils.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

TStringList::TStringList(std::initializer_list<std::string_view> items) {
    for (std::string_view item : items)
        Add(item);
}

void TStringList::Add(std::string_view item) {
    if (text_.size() + item.size() > UINT32_MAX)
        throw EInOutError(8, "Insufficient memory"); // beyond what 32-bit spans address
    spans_.push_back(
        {static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(item.size())});
    text_.append(item);
}

void TStringList::Clear() {
    text_.clear();
    text_.shrink_to_fit();
    spans_.clear();
    spans_.shrink_to_fit();
}

int TStringList::IndexOf(std::string_view text) const {
    for (std::size_t i = 0; i < spans_.size(); ++i)
        if (AnsiSameText((*this)[i], text))
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string> TStringList::Items() const {
    std::vector<std::string> items;
    items.reserve(spans_.size());
    for (std::size_t i = 0; i < spans_.size(); ++i)
        items.emplace_back((*this)[i]);
    return items;
}

bool TStringList::operator==(const TStringList& other) const {
    if (Count() != other.Count())
        return false;
    for (std::size_t i = 0; i < spans_.size(); ++i)
        if ((*this)[i] != other[i])
            return false;
    return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
    TStringList lines;
    lines.SetText(std::string(text));
    return lines.Items();
}

namespace {
// The first CR or LF from p on, or end: eight bytes at a time, since lines
// are short and one call per line to a library search costs more than the
// search.
const char* findLineEnd(const char* p, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101ull;
        constexpr std::uint64_t highs = 0x8080808080808080ull;
        for (; end - p >= 8; p += 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            const std::uint64_t lf = word ^ (ones * '\n');
            const std::uint64_t cr = word ^ (ones * '\r');
            // A byte of 0 in lf or cr; the lowest flagged byte is exact.
            const std::uint64_t found = ((lf - ones) & ~lf & highs) | ((cr - ones) & ~cr & highs);
            if (found)
                return p + (std::countr_zero(found) >> 3);
        }
    }
    for (; p < end; ++p)
        if (*p == '\n' || *p == '\r')
            return p;
    return end;
}

// The general split: CR LF, a lone CR and a lone LF each end a line.
void splitAtEveryLineEnd(const std::string& text, std::vector<TStringListSpan>& spans,
                         const std::function<void()>& pump) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* start = begin;
    while (start < end) {
        const char* found = findLineEnd(start, end);
        const char* stop = found == end ? nullptr : found;
        if (!stop)
            break;
        spans.push_back(
            {static_cast<std::uint32_t>(start - begin), static_cast<std::uint32_t>(stop - start)});
        if (pump && (spans.size() & 0xFFFF) == 0)
            pump();
        start = stop + 1;
        if (*stop == '\r' && start < end && *start == '\n')
            ++start;
    }
    if (start < end)
        spans.push_back(
            {static_cast<std::uint32_t>(start - begin), static_cast<std::uint32_t>(end - start)});
}
} // namespace

void TStringList::SetText(std::string text, const std::function<void()>& pump) {
    if (std::size_t nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    if (text.size() > UINT32_MAX)
        throw EInOutError(8, "Insufficient memory"); // beyond what 32-bit spans address
    std::vector<Span> spans;
    // Room for lines of 16 characters on average; untouched room costs no memory.
    spans.reserve(text.size() / 16 + 1);
    AdviseLargeBuffer(spans.data(), spans.capacity() * sizeof(Span));
    splitAtEveryLineEnd(text, spans, pump);
    text_ = std::move(text);
    spans_ = std::move(spans);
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

void AdviseLargeBuffer(void* data, std::size_t bytes) {
    constexpr std::size_t worthIt = std::size_t{4} << 20;
    if (bytes < worthIt)
        return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

std::string ReadAll(int fd, const std::function<void()>& pump) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        RaiseFileError(errno);
    if (S_ISDIR(st.st_mode))
        RaiseFileError(EISDIR);
    std::string content;
    // One byte more than the file holds shows the end without a second buffer.
    std::size_t capacity =
        S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 1 << 16;
    std::size_t used = 0;
    for (;;) {
        // Read straight into the string: one copy, and usually one call.
        if (used == content.size()) {
            if (!content.empty())
                capacity = content.size() * 2;
            content.reserve(capacity);
            AdviseLargeBuffer(content.data(), content.capacity());
            content.resize(content.capacity());
        }
        // Large files come in slices, so that pump can run in between.
        const std::size_t slice = pump ? std::size_t{4} << 20 : content.size() - used;
        ssize_t got = ::read(fd, content.data() + used, std::min(slice, content.size() - used));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            RaiseFileError(errno);
        }
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
        if (pump)
            pump();
    }
    content.resize(used);
    return content;
}

int OpenForReading(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer, possibly forever.
    Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0)
        RaiseFileError(errno);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        RaiseFileError(errno);
    if (S_ISDIR(st.st_mode))
        RaiseFileError(EISDIR);
    if (S_ISFIFO(st.st_mode))
        RaiseFileError(EACCES);
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        RaiseFileError(errno);
    const int fd = file.fd;
    file.fd = -1;
    return fd;
}

std::string ReadWholeFile(const std::string& path) {
    Fd file{OpenForReading(path)};
    return ReadAll(file.fd);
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
    if (spans_.size() == 1 && spans_[0].length == 0)
        return "\"\"";
    std::string result;
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        if (i > 0)
            result += ',';
        const std::string_view item = (*this)[i];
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
    Clear();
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
        Add(item);
        while (i < n && isSpace(text[i]))
            ++i;
        if (i < n && text[i] == ',') {
            if (i + 1 == n)
                Add(""); // a trailing comma ends with an empty item
            ++i;
            while (i < n && isSpace(text[i]))
                ++i;
        }
    }
}
