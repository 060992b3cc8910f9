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
    own();
    if (text_.size() + item.size() > UINT32_MAX)
        throw EInOutError(8, "Insufficient memory"); // beyond what 32-bit spans address
    spans_.push_back(
        {static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(item.size())});
    text_.append(item);
}

void TStringList::Clear() {
    nulLine_ = 0;
    held_.reset();
    heldText_ = {};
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
// ends are found sixty-four bytes at a time where the processor offers it:
// one library search per line costs more than the short line it searches.
// With a sieve, its two bytes are looked for in the same bytes, so that a
// line is sifted while it is still at hand.
class LineSplitter {
public:
    // Splits text from from on (a line's start); offsets count from text's start.
    LineSplitter(std::string_view text, std::vector<TStringListSpan>& spans,
                 const std::function<void()>& pump, TLineSieve* sieve, std::size_t from = 0)
        : begin_(text.data()), end_(text.size()), start_(from), spans_(spans),
          pumping_(static_cast<bool>(pump)), pump_(pump), sieve_(sieve) {}

    // Splits up to the first NUL, which ends the text; returns where it ended.
    const char* Run() { return sieve_ ? run<true>() : run<false>(); }

private:
    template <bool sifting> const char* run() {
        std::size_t at = start_;
#if defined(__SSE2__)
        const char first = sifting ? sieve_->First : '\0';
        const char second = sifting ? sieve_->Second : '\0';
        for (; end_ - at >= 64; at += 64) {
            std::uint64_t ends = 0;
            std::uint64_t nuls = 0;
            std::uint64_t hits = 0;
            for (int part = 0; part < 4; ++part) {
                const __m128i bytes =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin_ + at + 16 * part));
                const auto shift = static_cast<unsigned>(16 * part);
                ends |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(
                            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                         _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')))))}
                        << shift;
                nuls |= std::uint64_t{static_cast<unsigned>(
                            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())))}
                        << shift;
                if constexpr (sifting)
                    hits |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(
                                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(first)),
                                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8(second)))))}
                            << shift;
            }
            if (nuls != 0) {
                const int nul = std::countr_zero(nuls);
                end_ = at + static_cast<std::size_t>(nul);
                const std::uint64_t before = (std::uint64_t{1} << nul) - 1;
                ends &= before;
                hits &= before;
            }
            // Hits before the first line end that starts here belong to the
            // line begun before; a CR LF's LF starts nothing.
            if (start_ > at)
                hits &= ~std::uint64_t{0} << (start_ - at);
            for (; ends != 0; ends &= ends - 1) {
                const int bit = std::countr_zero(ends);
                const std::size_t stop = at + static_cast<std::size_t>(bit);
                if (stop < start_)
                    continue; // the LF of a CR LF
                if constexpr (sifting) {
                    held_ = held_ || (hits & ((std::uint64_t{1} << bit) - 1)) != 0;
                    hits &= bit == 63 ? 0 : ~std::uint64_t{0} << (bit + 1);
                }
                lineEnd<sifting>(stop);
            }
            if constexpr (sifting)
                held_ = held_ || hits != 0;
            if (nuls != 0) {
                at = end_;
                break;
            }
        }
#endif
        for (; at < end_; ++at) {
            const char c = begin_[at];
            if (c == '\0') {
                end_ = at;
                break;
            }
            if (c == '\n' || c == '\r')
                lineEnd<sifting>(at);
            else if (sifting && at >= start_ && (c == sieve_->First || c == sieve_->Second))
                held_ = true;
        }
        if (start_ < end_)
            addLine<sifting>(end_);
        return begin_ + end_;
    }

    template <bool sifting> void addLine(std::size_t stop) {
        const auto index = static_cast<std::uint32_t>(spans_.size());
        spans_.push_back(
            {static_cast<std::uint32_t>(start_), static_cast<std::uint32_t>(stop - start_)});
        if constexpr (sifting) {
            if (held_ || stop - start_ > sieve_->Longer)
                sieve_->Sift(index, std::string_view(begin_ + start_, stop - start_));
            held_ = false;
        }
    }

    template <bool sifting> void lineEnd(std::size_t stop) {
        if (stop < start_)
            return; // the LF of a CR LF
        addLine<sifting>(stop);
        if (pumping_ && (spans_.size() & 0xFFFF) == 0)
            pump_();
        start_ = stop + 1;
        if (begin_[stop] == '\r' && start_ < end_ && begin_[start_] == '\n')
            ++start_;
    }

    const char* const begin_;
    std::size_t end_;
    std::size_t start_;
    std::vector<TStringListSpan>& spans_;
    const bool pumping_;
    const std::function<void()>& pump_;
    TLineSieve* const sieve_;
    bool held_ = false; // the line begun holds one of the sieve's bytes
};

} // namespace

std::size_t TStringList::split(std::string_view text, const std::function<void()>& pump,
                               TLineSieve* sieve) {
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
        std::unique_ptr<TLineSieve> secondSieve = sieve ? sieve->Fork() : nullptr;
        const char* secondEnd = nullptr;
        std::thread worker([&] {
            second.reserve((text.size() - lf) / 16 + 1);
            AdviseLargeBuffer(second.data(), second.capacity() * sizeof(Span));
            secondEnd = LineSplitter(text, second, pump, secondSieve.get(), lf + 1).Run();
        });
        const char* end = LineSplitter(text.substr(0, lf + 1), spans, pump, sieve).Run();
        worker.join();
        if (end == text.data() + lf + 1) { // no NUL ended the text in the first half
            if (sieve)
                sieve->Join(*secondSieve, static_cast<std::uint32_t>(spans.size()));
            spans.insert(spans.end(), second.begin(), second.end());
            end = secondEnd;
        }
        spans_ = std::move(spans);
        return static_cast<std::size_t>(end - text.data());
    }
#endif
    const char* end = LineSplitter(text, spans, pump, sieve).Run();
    spans_ = std::move(spans);
    return static_cast<std::size_t>(end - text.data());
}

void TStringList::SetText(std::string text, const std::function<void()>& pump, TLineSieve* sieve) {
    if (text.size() > UINT32_MAX) {
        text.resize(std::min(text.size(), text.find('\0')));
        if (text.size() > UINT32_MAX)
            throw EInOutError(8, "Insufficient memory"); // beyond what 32-bit spans address
    }
    // The split stops at a NUL: what it split is what the list keeps.
    const std::size_t length = split(text, pump, sieve);
    const bool cut = length < text.size();
    text.resize(length);
    held_.reset();
    heldText_ = {};
    text_ = std::move(text);
    noteNul(cut);
}

void TStringList::noteNul(bool cut) {
    nulLine_ = 0;
    if (cut) {
        // A NUL at a line's start cuts the line it starts; one within a line, that line.
        const std::string_view kept = text();
        const bool atLineStart = kept.empty() || kept.back() == '\n' || kept.back() == '\r';
        nulLine_ = spans_.size() + (atLineStart ? 1 : 0);
    }
}

void TStringList::SetText(TFileText text, TLineSieve* sieve) {
    if (!text.IsMapped()) {
        SetText(std::move(text.read_), {}, sieve);
        return;
    }
    std::string_view bytes = text.Bytes();
    if (bytes.size() > UINT32_MAX) {
        bytes = bytes.substr(0, bytes.find('\0'));
        if (bytes.size() > UINT32_MAX)
            throw EInOutError(8, "Insufficient memory"); // beyond what 32-bit spans address
    }
    const std::size_t length = split(bytes, {}, sieve);
    held_ = std::make_shared<const TFileText>(std::move(text));
    heldText_ = held_->Bytes().substr(0, length);
    text_.clear();
    text_.shrink_to_fit();
    noteNul(length < held_->Bytes().size());
}

void TStringList::own() {
    if (!held_)
        return;
    text_.assign(heldText_);
    held_.reset();
    heldText_ = {};
}

namespace {
// Whether line holds either byte, sixteen bytes at a time where it can.
bool holdsEither(std::string_view line, char a, char b) {
    const char* p = line.data();
    const char* const end = p + line.size();
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, first), _mm_cmpeq_epi8(bytes, second))) != 0)
            return true;
    }
#endif
    for (; p < end; ++p)
        if (*p == a || *p == b)
            return true;
    return false;
}

void siftLines(const TStringList& lines, std::size_t first, std::size_t last, TLineSieve& sieve) {
    for (std::size_t i = first; i < last; ++i) {
        const std::string_view line = lines[i];
        if (line.size() > sieve.Longer || holdsEither(line, sieve.First, sieve.Second))
            sieve.Sift(static_cast<std::uint32_t>(i - first), line);
    }
}
} // namespace

void TStringList::Sift(TLineSieve& sieve) const {
    const std::size_t count = spans_.size();
    // A long list is sifted in two halves at once, as a split would be.
    constexpr std::size_t worthTwo = 200000;
#if ZELMORA_CAN_SPLIT_IN_TWO
    if (count >= worthTwo) {
        std::unique_ptr<TLineSieve> second = sieve.Fork();
        std::thread worker([&] { siftLines(*this, count / 2, count, *second); });
        siftLines(*this, 0, count / 2, sieve);
        worker.join();
        sieve.Join(*second, static_cast<std::uint32_t>(count / 2));
        return;
    }
#endif
    siftLines(*this, 0, count, sieve);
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

TFileText MapWholeFile(const std::string& path, os::Writers writers) {
    TFileText text;
    os::File file = OpenForReading(path, writers);
    if (os::MapForReading(file, writers, text.view_) == 0) {
        // RequireReadableFile has seen its size, but a file mapped at full
        // length may have grown since.
        if (text.view_.Bytes().size() > MaxReadableFileSize)
            RaiseFileTooLarge(path);
        text.file_ = std::move(file);
    } else {
        text.read_ = ReadAll(file, {}, path);
    }
    return text;
}

void TStringList::LoadFromFile(const std::string& path) {
    SetText(ReadWholeFile(path));
}
