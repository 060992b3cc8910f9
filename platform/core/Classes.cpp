#include "Classes.h"

#include "SysUtils.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

TStringList::TStringList(std::initializer_list<std::string_view> items) {
    for (std::string_view item : items)
        Add(item);
}

void TStringList::unmap() {
    if (!mapping_)
        return;
    text_.assign(mapped_);
    mapping_.reset();
    mapped_ = {};
}

void TStringList::Add(std::string_view item) {
    unmap(); // the text becomes our own to extend
    if (text_.size() + item.size() > UINT32_MAX)
        throw EInOutError(8, "Insufficient memory"); // beyond what 32-bit spans address
    spans_.push_back(
        {static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(item.size())});
    text_.append(item);
}

void TStringList::Clear() {
    mapping_.reset();
    mapped_ = {};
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
// The general split: CR LF, a lone CR and a lone LF each end a line. Line
// ends are found sixteen bytes at a time where the processor offers it: one
// library search per line costs more than the short line it searches.
class LineSplitter {
public:
    // Splits text from from on (a line's start); offsets count from text's start.
    LineSplitter(std::string_view text, std::vector<TStringListSpan>& spans,
                 const std::function<void()>& pump, std::size_t from = 0)
        : begin_(text.data()), end_(begin_ + text.size()), start_(begin_ + from), spans_(spans),
          pump_(pump) {}

    // Splits up to the first NUL, which ends the text; returns where it ended.
    const char* Run() {
        const char* p = start_;
#if defined(__SSE2__)
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i nul = _mm_setzero_si128();
        for (; end_ - p >= 16; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            auto mask = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr))));
            const auto nuls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, nul)));
            if (nuls != 0) {
                end_ = p + std::countr_zero(nuls);
                mask &= (1u << std::countr_zero(nuls)) - 1;
            }
            while (mask != 0) {
                lineEnd(p + std::countr_zero(mask));
                mask &= mask - 1;
            }
            if (nuls != 0)
                break;
        }
#endif
        for (; p < end_; ++p) {
            if (*p == '\0') {
                end_ = p;
                break;
            }
            if (*p == '\n' || *p == '\r')
                lineEnd(p);
        }
        if (start_ < end_)
            spans_.push_back({static_cast<std::uint32_t>(start_ - begin_),
                              static_cast<std::uint32_t>(end_ - start_)});
        return end_;
    }

private:
    void lineEnd(const char* stop) {
        if (stop < start_)
            return; // the LF of a CR LF
        spans_.push_back({static_cast<std::uint32_t>(start_ - begin_),
                          static_cast<std::uint32_t>(stop - start_)});
        if (pump_ && (spans_.size() & 0xFFFF) == 0)
            pump_();
        start_ = stop + 1;
        if (*stop == '\r' && start_ < end_ && *start_ == '\n')
            ++start_;
    }

    const char* const begin_;
    const char* end_;
    const char* start_;
    std::vector<TStringListSpan>& spans_;
    const std::function<void()>& pump_;
};

} // namespace

std::size_t TStringList::split(std::string_view text, const std::function<void()>& pump) {
    std::vector<Span> spans;
    // Room for lines of 16 characters on average; untouched room costs no memory.
    spans.reserve(text.size() / 16 + 1);
    AdviseLargeBuffer(spans.data(), spans.capacity() * sizeof(Span));
    // A large text without a pump splits in two halves at once, the second
    // from the line after the middle: a LF always ends a line.
    constexpr std::size_t worthTwo = std::size_t{8} << 20;
    const std::size_t lf = text.size() >= worthTwo && !pump ? text.find('\n', text.size() / 2)
                                                            : std::string_view::npos;
    if (lf != std::string_view::npos && lf + 1 < text.size()) {
        std::vector<Span> second;
        const char* secondEnd = nullptr;
        std::thread worker([&] {
            second.reserve((text.size() - lf) / 16 + 1);
            AdviseLargeBuffer(second.data(), second.capacity() * sizeof(Span));
            secondEnd = LineSplitter(text, second, pump, lf + 1).Run();
        });
        const char* end = LineSplitter(text.substr(0, lf + 1), spans, pump).Run();
        worker.join();
        if (end == text.data() + lf + 1) { // no NUL ended the text in the first half
            spans.insert(spans.end(), second.begin(), second.end());
            end = secondEnd;
        }
        spans_ = std::move(spans);
        return static_cast<std::size_t>(end - text.data());
    }
    const char* end = LineSplitter(text, spans, pump).Run();
    spans_ = std::move(spans);
    return static_cast<std::size_t>(end - text.data());
}

void TStringList::SetText(std::string text, const std::function<void()>& pump) {
    if (std::size_t nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    if (text.size() > UINT32_MAX)
        throw EInOutError(8, "Insufficient memory"); // beyond what 32-bit spans address
    split(text, pump);
    mapping_.reset();
    mapped_ = {};
    text_ = std::move(text);
}

struct TStringList::Mapping {
    void* address = nullptr;
    std::size_t size = 0;
    int fd = -1;
    ~Mapping() {
        ::munmap(address, size);
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        ::close(fd);
    }
};

bool TStringList::MapFile(int fd, const std::function<void()>& pump) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<std::uint64_t>(st.st_size) > UINT32_MAX)
        return false;
    const auto size = static_cast<std::size_t>(st.st_size);
    void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (address == MAP_FAILED)
        return false;
    auto mapping = std::make_shared<Mapping>();
    mapping->address = address;
    mapping->size = size;
    std::string_view text(static_cast<const char*>(address), size);
    text = text.substr(0, split(text, pump)); // a NUL ends the text
    mapping->fd = fd;                         // only now ours to close
    text_.clear();
    text_.shrink_to_fit();
    mapping_ = std::move(mapping);
    mapped_ = text;
    return true;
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
