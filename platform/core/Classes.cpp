#include "Classes.h"

#include "FileSystem.h"
#include "SysUtils.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <thread>

// libstdc++ built without thread support (MinGW's win32 threads) has no std::thread.
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#define ZELMORA_CAN_SPLIT_IN_TWO 0
#else
#define ZELMORA_CAN_SPLIT_IN_TWO 1
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    nulLine_ = 0;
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
#if ZELMORA_CAN_SPLIT_IN_TWO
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
#endif
    const char* end = LineSplitter(text, spans, pump).Run();
    spans_ = std::move(spans);
    return static_cast<std::size_t>(end - text.data());
}

void TStringList::SetText(std::string text, const std::function<void()>& pump) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    if (text.size() > UINT32_MAX)
        throw EInOutError(8, "Insufficient memory"); // beyond what 32-bit spans address
    split(text, pump);
    text_ = std::move(text);
    nulLine_ = 0;
    if (nul != std::string::npos) {
        // A NUL at a line's start cuts the line it starts; one within a line, that line.
        const bool atLineStart = nul == 0 || text_.back() == '\n' || text_.back() == '\r';
        nulLine_ = spans_.size() + (atLineStart ? 1 : 0);
    }
}

void AdviseLargeBuffer(void* data, std::size_t bytes) {
    constexpr std::size_t worthIt = std::size_t{4} << 20;
    if (bytes >= worthIt)
        os::AdviseLargeBuffer(data, bytes);
}

std::string ReadAll(const os::File& file, const std::function<void()>& pump,
                    std::string_view path) {
    const FileFacts facts = FileFactsOfOpenFile(file);
    if (facts.Kind == FileKind::Missing)
        RaiseFileError(facts.Error);
    if (facts.Kind == FileKind::Folder)
        RaiseFileError(EISDIR);
    std::string content;
    // One byte more than the file holds shows the end without a second buffer.
    std::size_t capacity = facts.Kind == FileKind::Regular && facts.Size > 0
                               ? static_cast<std::size_t>(facts.Size) + 1
                               : 1 << 16;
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
        std::size_t got = 0;
        if (const int error =
                os::Read(file, content.data() + used, std::min(slice, content.size() - used), got))
            RaiseFileError(error);
        if (got == 0)
            break;
        used += got;
        // A file that grows while it is read, or a stream, never ends the read.
        if (used > MaxReadableFileSize)
            RaiseFileTooLarge(path);
        if (pump)
            pump();
    }
    content.resize(used);
    return content;
}

os::File OpenForReading(const std::string& path, os::Writers writers) {
    // A device is refused before it is opened: opening one can wait or act.
    RequireReadableFile(FileFactsOfPath(path), path);
    os::File file;
    if (const int error = os::OpenForReading(path, writers, file))
        RaiseFileError(error);
    // The path may name another file by now.
    RequireReadableFile(FileFactsOfOpenFile(file), path);
    return file;
}

std::string ReadWholeFile(const std::string& path, os::Writers writers,
                          const std::function<void()>& pump) {
    return ReadAll(OpenForReading(path, writers), pump, path);
}

void TStringList::LoadFromFile(const std::string& path) {
    SetText(ReadWholeFile(path));
}
