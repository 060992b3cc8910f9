#include "Classes.h"

#include "ByteScan.h"
#include "FileSystem.h"
#include "Parallel.h"
#include "SysUtils.h"
#include "Tuning.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>

TStringList::TStringList(std::initializer_list<std::string_view> items) {
    for (std::string_view item : items)
        Add(item);
}

void TStringList::Add(std::string_view item) {
    own();
    if (text_.size() + item.size() > UINT32_MAX)
        throw EInOutError(8, "Insufficient memory"); // beyond what 32-bit starts address
    const auto count = static_cast<std::size_t>(Count());
    if (lengths_.size() != count) {
        // Split lines keep their lengths from now on: the next line's start
        // no longer follows a line end.
        lengths_.reserve(count + 1);
        for (std::size_t i = 0; i < count; ++i)
            lengths_.push_back(static_cast<std::uint32_t>(LineEnd(i) - LineStart(i)));
    }
    if (starts_.empty())
        starts_.push_back(0);
    starts_.back() = static_cast<std::uint32_t>(text_.size());
    text_.append(item);
    lengths_.push_back(static_cast<std::uint32_t>(item.size()));
    starts_.push_back(static_cast<std::uint32_t>(text_.size()));
}

void TStringList::Clear() {
    nulLine_ = 0;
    held_.reset();
    heldText_ = {};
    text_.clear();
    text_.shrink_to_fit();
    starts_.clear();
    starts_.shrink_to_fit();
    lengths_.clear();
    lengths_.shrink_to_fit();
}

int TStringList::IndexOf(std::string_view text) const {
    const auto count = static_cast<std::size_t>(Count());
    for (std::size_t i = 0; i < count; ++i)
        if (AnsiSameText((*this)[i], text))
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string> TStringList::Items() const {
    const auto count = static_cast<std::size_t>(Count());
    std::vector<std::string> items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        items.emplace_back((*this)[i]);
    return items;
}

bool TStringList::operator==(const TStringList& other) const {
    if (Count() != other.Count())
        return false;
    const auto count = static_cast<std::size_t>(Count());
    for (std::size_t i = 0; i < count; ++i)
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
struct LineSpan {
    std::uint32_t offset;
    std::uint32_t length;
};

// What a line holds of the bytes a sieve looks for, as bits.
enum LineHolds : unsigned { HoldsAnywhere = 1, HoldsMarked = 2, HoldsTab = 4 };

// The sieve's rule over what the line holds and its ends, as bits: without
// branches on what the line holds, as most lines decide nothing.
inline bool sifts(const TLineSieve& sieve, std::string_view line, unsigned holds) {
    const char first = line.empty() ? 'x' : line.front();
    const char last = line.empty() ? 'x' : line.back();
    const unsigned trimmable = (IsTrimmedCharacter(first) ? 1u : 0u) |
                               (IsTrimmedCharacter(last) ? 1u : 0u) |
                               (last == sieve.Marked ? 1u : 0u);
    const unsigned noTab = (holds & HoldsTab) == 0 ? 1u : 0u;
    const unsigned marked = (holds & HoldsMarked) != 0 ? 1u : 0u;
    const unsigned longer = line.size() > sieve.Longer ? 1u : 0u;
    return (longer | (holds & HoldsAnywhere) | (marked & (noTab | trimmable))) != 0;
}

// The general split: CR LF, a lone CR and a lone LF each end a line. Line
// ends are marked a block of many bytes at a time (bytescan::MarkLineBlocks):
// one library search per line costs more than the short line it searches.
// With a sieve, its bytes and tabs are marked in the same bytes, so that a
// line is sifted while it is still at hand. Spans gather in a small batch
// that stays in cache, and reach the list a batch at a time.
class LineSplitter {
public:
    // Splits text from from on (a line's start); offsets count from text's start.
    LineSplitter(std::string_view text, LargeVector<std::uint32_t>& starts,
                 const std::function<void()>& pump, TLineSieve* sieve, std::size_t from = 0)
        : begin_(text.data()), end_(text.size()), at_(from), start_(from), starts_(starts),
          first_(starts.size()), pump_(pump), sieve_(sieve),
          batchLines_(std::clamp<std::size_t>(CurrentTuning().SplitBatchLines, 1, batchRoom)) {
        if (sieve) {
            scan_.Sifting = true;
            scan_.Anywhere = sieve->Anywhere;
            scan_.Marked = sieve->Marked;
        }
    }

    // Splits what it can of the bytes before arrived while the rest of the
    // text is still on its way.
    void Feed(std::size_t arrived) {
        if (sieve_)
            blocks<true>(arrived);
        else
            blocks<false>(arrived);
    }

    // Splits the rest, up to the first NUL, which ends the text; returns where it ended.
    const char* Run() {
        if (sieve_) {
            blocks<true>(end_ + 1);
            rest<true>();
        } else {
            blocks<false>(end_ + 1);
            rest<false>();
        }
        flush();
        return begin_ + end_;
    }

private:
    static constexpr std::size_t blockBytes = bytescan::LineBlockBytes;
    static constexpr std::size_t batchRoom = 4096;

    static unsigned holdsOf(std::uint64_t anywhere, std::uint64_t marked, std::uint64_t tabs,
                            std::uint64_t own) {
        return ((anywhere & own) != 0 ? HoldsAnywhere : 0u) |
               ((marked & own) != 0 ? HoldsMarked : 0u) | ((tabs & own) != 0 ? HoldsTab : 0u);
    }

    static std::uint64_t below(std::size_t bit) {
        return bit >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bit) - 1;
    }

    // The whole blocks before arrived whose next byte has arrived too: a CR
    // that ends a block looks at it. They are marked a few dozen at a time,
    // whose marks stay in the cache until their lines are ended.
    template <bool sifting> void blocks(std::size_t arrived) {
        std::size_t at = at_;
        while (at + blockBytes <= end_ && at + blockBytes < arrived) {
            const std::size_t whole = std::min(end_ - at, arrived - 1 - at) / blockBytes;
            const std::size_t count = std::min(whole, marks_.size());
            bytescan::MarkLineBlocks(begin_ + at, count, scan_, marks_.data());
            for (std::size_t b = 0; b < count; ++b, at += blockBytes)
                if (!block<sifting>(at, marks_[b])) {
                    at_ = end_;
                    return;
                }
        }
        at_ = at;
    }

    // Ends the lines a block ends; false when a NUL in it ends the text.
    template <bool sifting>
    [[gnu::always_inline]] bool block(std::size_t at, bytescan::LineBlock bits) {
        std::uint64_t ends = bits.Ends;
        if (bits.Nuls != 0) {
            const std::uint64_t before =
                below(static_cast<std::size_t>(std::countr_zero(bits.Nuls)));
            end_ = at + static_cast<std::size_t>(std::countr_zero(bits.Nuls));
            ends &= before;
            bits.Anywhere &= before;
            bits.Marked &= before;
            bits.Tabs &= before;
        }
        for (; ends != 0; ends &= ends - 1) {
            const auto bit = static_cast<std::size_t>(std::countr_zero(ends));
            const std::size_t stop = at + bit;
            if (stop < start_)
                continue; // a LF of a CR LF; the marks drop them already
            if constexpr (sifting) {
                // This line's bytes in the block: from its start, or the block's.
                const std::uint64_t own = below(bit) & ~below(start_ > at ? start_ - at : 0);
                holds_ = open_ | holdsOf(bits.Anywhere, bits.Marked, bits.Tabs, own);
            }
            lineEnd<sifting>(stop);
        }
        if constexpr (sifting) {
            // What the line still open holds of this block goes on with it.
            if (start_ < at + blockBytes) {
                const std::uint64_t own = ~below(start_ > at ? start_ - at : 0);
                open_ |= holdsOf(bits.Anywhere, bits.Marked, bits.Tabs, own);
            }
        }
        return bits.Nuls == 0;
    }

    // The bytes after the last whole block, and the last line.
    template <bool sifting> void rest() {
        std::size_t at = at_;
        for (; at < end_; ++at) {
            const char c = begin_[at];
            if (c == '\0') {
                end_ = at;
                break;
            }
            if (c == '\n' || c == '\r') {
                if constexpr (sifting)
                    holds_ = open_;
                lineEnd<sifting>(at);
            } else if (sifting && at >= start_) {
                open_ |= (c == sieve_->Anywhere ? HoldsAnywhere : 0u) |
                         (c == sieve_->Marked ? HoldsMarked : 0u) | (c == '\t' ? HoldsTab : 0u);
            }
        }
        at_ = at;
        if (start_ < end_) {
            if constexpr (sifting)
                holds_ = open_;
            addLine<sifting>(end_);
        }
    }

    // Adds the line from start_ to stop; holds_ tells what it holds of the
    // sieve's bytes when it holds any.
    template <bool sifting> void addLine(std::size_t stop) {
        if (batched_ == batchLines_)
            flush();
        batch_[batched_++] = static_cast<std::uint32_t>(start_);
        if constexpr (sifting) {
            // Noted now, sifted at the flush: no call in the loop over lines.
            siftable_[sifted_] = {static_cast<std::uint32_t>(batched_ - 1),
                                  static_cast<std::uint32_t>(stop - start_)};
            sifted_ += sifts(*sieve_, std::string_view(begin_ + start_, stop - start_), holds_);
            holds_ = 0;
            open_ = 0;
        }
    }

    template <bool sifting> void lineEnd(std::size_t stop) {
        if (stop < start_)
            return; // the LF of a CR LF
        addLine<sifting>(stop);
        start_ = stop + 1;
        if (begin_[stop] == '\r' && start_ < end_ && begin_[start_] == '\n')
            ++start_;
    }

    void flush() {
        const std::size_t first = starts_.size() - first_;
        for (std::size_t i = 0; i < sifted_; ++i) {
            const LineSpan line = siftable_[i]; // its place in the batch and its length
            sieve_->Sift(static_cast<std::uint32_t>(first + line.offset),
                         std::string_view(begin_ + batch_[line.offset], line.length));
        }
        sifted_ = 0;
        starts_.insert(starts_.end(), batch_.begin(), batch_.begin() + batched_);
        batched_ = 0;
        if (pump_)
            pump_();
    }

    const char* const begin_;
    std::size_t end_;
    bytescan::LineScan scan_;
    std::array<bytescan::LineBlock, 64> marks_; // the blocks marked, not yet ended
    std::size_t at_;                            // where the next block begins
    std::size_t start_;                         // where the line begun begins
    LargeVector<std::uint32_t>& starts_;
    const std::size_t first_; // the lines there were before this split
    const std::function<void()>& pump_;
    TLineSieve* const sieve_;
    const std::size_t batchLines_;               // the lines a batch takes
    std::array<std::uint32_t, batchRoom> batch_; // the lines' starts
    std::size_t batched_ = 0;
    std::array<LineSpan, batchRoom> siftable_; // the batch's lines to sift
    std::size_t sifted_ = 0;
    unsigned open_ = 0;  // what the line begun holds of the sieve's bytes so far
    unsigned holds_ = 0; // the same for the line ending now
};

} // namespace

std::size_t TStringList::splitInParts(std::string_view text, TLineSieve* sieve,
                                      LargeVector<std::uint32_t>& starts) {
    // A part per processor, but two at least: past MostSplitParts the
    // memory's speed, not the processors, sets the pace.
    const std::size_t parts = std::min<std::size_t>(CurrentTuning().MostSplitParts,
                                                    std::max(os::ProcessorsAvailable(), 2u));
    // Each part after the first begins with the line after its share's first
    // byte: a LF always ends a line.
    std::vector<std::size_t> begins{0};
    for (std::size_t p = 1; p < parts; ++p) {
        const std::size_t lf = text.find('\n', std::max(begins.back(), text.size() / parts * p));
        if (lf == std::string_view::npos || lf + 1 >= text.size())
            break;
        begins.push_back(lf + 1);
    }
    begins.push_back(text.size());
    const std::size_t count = begins.size() - 1;
    // Part 0 goes straight into starts, each later one into its own table.
    std::vector<LargeVector<std::uint32_t>> found(count);
    std::vector<std::unique_ptr<TLineSieve>> sieves(count);
    std::vector<const char*> ends(count);
    for (std::size_t p = 1; p < count; ++p)
        sieves[p] = sieve ? sieve->Fork() : nullptr;
    const std::function<void()> noPump; // a splitter keeps it by reference
    parallel::ForEachPart(count, [&](std::size_t p) {
        const std::string_view upTo = text.substr(0, begins[p + 1]);
        if (p == 0) {
            ends[0] = LineSplitter(upTo, starts, noPump, sieve).Run();
            return;
        }
        found[p].reserve((begins[p + 1] - begins[p]) / 16 + 1);
        ends[p] = LineSplitter(upTo, found[p], noPump, sieves[p].get(), begins[p]).Run();
    });
    const char* end = ends[0];
    for (std::size_t p = 1; p < count; ++p) {
        if (end != text.data() + begins[p])
            break; // a NUL ended the text before this part
        if (sieve)
            sieve->Join(*sieves[p], static_cast<std::uint32_t>(starts.size()));
        starts.insert(starts.end(), found[p].begin(), found[p].end());
        end = ends[p];
        found[p].clear();
        GiveBackRoom(found[p]);
    }
    return static_cast<std::size_t>(end - text.data());
}

std::size_t TStringList::split(std::string_view text, const std::function<void()>& pump,
                               TLineSieve* sieve, const TextArrival* arrival) {
    const Tuning& tuning = CurrentTuning();
    LargeVector<std::uint32_t> starts;
    // Room for lines of 16 characters on average; untouched room costs no memory.
    starts.reserve(text.size() / 16 + 2);
    // The second half begins with the line after the middle: a LF always ends
    // a line. Arriving bytes: the first slice after the middle comes first,
    // to find that line; each half's own bytes then come on its own thread,
    // and are split as they come, while they are still in the cache.
    const std::size_t middle = text.size() / 2;
    std::size_t early = middle; // where the second half's bytes to come begin
    const auto ignore = [](std::size_t) {};
    const auto allArrive = [&] {
        if (arrival) {
            (*arrival)(0, middle, ignore);
            (*arrival)(early, text.size(), ignore);
            arrival = nullptr;
        }
    };
    // Arriving bytes are split in halves, with a pump too: the first half
    // pumps as it goes, and the wait for the second too. A text at hand
    // without a pump is split in parts.
    std::size_t lf = std::string_view::npos;
    if (arrival && text.size() >= tuning.SplitWhileReadingBytes) {
        early = middle + std::min(tuning.SplitMiddleLookBytes, text.size() - middle);
        (*arrival)(middle, early, ignore);
        lf = text.substr(0, early).find('\n', middle);
        if (lf == std::string_view::npos) {
            allArrive();
            lf = text.find('\n', middle);
        }
    }
    const char* end = nullptr;
    if (!pump && !arrival && text.size() >= tuning.SplitInPartsBytes)
        end = text.data() + splitInParts(text, sieve, starts);
    else if (lf != std::string_view::npos && lf + 1 < text.size()) {
        LargeVector<std::uint32_t> second;
        std::unique_ptr<TLineSieve> secondSieve = sieve ? sieve->Fork() : nullptr;
        const char* secondEnd = nullptr;
        const std::function<void()> noPump; // the second half never pumps
        parallel::ForEachPart(
            2,
            [&](std::size_t half) {
                if (half == 0) {
                    LineSplitter splitter(text.substr(0, lf + 1), starts, pump, sieve);
                    if (arrival)
                        (*arrival)(0, middle, [&](std::size_t at) { splitter.Feed(at); });
                    end = splitter.Run();
                    return;
                }
                second.reserve((text.size() - lf) / 16 + 1);
                LineSplitter splitter(text, second, noPump, secondSieve.get(), lf + 1);
                if (arrival)
                    (*arrival)(early, text.size(), [&](std::size_t at) { splitter.Feed(at); });
                secondEnd = splitter.Run();
            },
            pump);
        if (end == text.data() + lf + 1) { // no NUL ended the text in the first half
            if (sieve)
                sieve->Join(*secondSieve, static_cast<std::uint32_t>(starts.size()));
            starts.insert(starts.end(), second.begin(), second.end());
            end = secondEnd;
        }
        second.clear();
        GiveBackRoom(second);
    }
    if (!end) {
        allArrive();
        end = LineSplitter(text, starts, pump, sieve).Run();
    }
    const auto length = static_cast<std::size_t>(end - text.data());
    if (!starts.empty())
        starts.push_back(static_cast<std::uint32_t>(length)); // where the last line's end ends
    // The room the lines did not take goes back, a large page it began on too.
    GiveBackRoom(starts);
    starts_ = std::move(starts);
    lengths_.clear();
    return length;
}

namespace {
// How a file's text of bytes ends on its pages. The text is the largest thing
// a run holds: no large page for a tail that would leave most of it empty.
// One at least half full costs less than the first touches of its small
// pages, which on some machines cost many times their share of a large one.
os::PageTail textTail(std::size_t bytes) {
    return bytes % LargePageSize >= LargePageSize / 2 ? os::PageTail::Large : os::PageTail::Small;
}
} // namespace

void TStringList::LoadWholeFile(const std::string& path, os::Writers writers, TLineSieve* sieve,
                                FileHolding wanted, const std::function<void()>& pump) {
    // Read whole and let go at once: nothing the file does afterwards can
    // touch the lines, and a writer kept out waits no longer than the read.
    // The list changes only when all went well.
    const os::File file = OpenForReading(path, writers);
    const FileFacts facts = FileFactsOfOpenFile(file);
    TStringList loaded;
    if (wanted == FileHolding::Pages && facts.Size > 0 && facts.Size <= MaxReadableFileSize &&
        facts.Size >= CurrentTuning().SplitWhileReadingBytes) {
        // A large file is split as it is read.
        const auto size = static_cast<std::size_t>(facts.Size);
        auto text = std::make_shared<TFileText>();
        text->pages_ = os::PageBuffer(size, textTail(size));
        text->pagesUsed_ = size;
        char* const data = text->pages_.Data();
        std::atomic<std::size_t> missing{0}; // bytes a shorter file no longer had
        const TextArrival arrival = [&](std::size_t from, std::size_t to,
                                        const std::function<void(std::size_t)>& arrived) {
            const std::size_t slice = std::max<std::size_t>(CurrentTuning().SplitReadSliceBytes, 1);
            while (from < to) {
                std::size_t got = 0;
                if (const int error =
                        os::ReadAt(file, from, data + from, std::min(slice, to - from), got))
                    RaiseFileError(error);
                if (got == 0) {
                    missing += to - from; // the rest stays zeros, and is no text
                    return;
                }
                from += got;
                arrived(from);
            }
        };
        const std::size_t length = loaded.split(text->Bytes(), pump, sieve, &arrival);
        char more = 0;
        std::size_t beyond = 0;
        if (const int error = os::ReadAt(file, size, &more, 1, beyond))
            RaiseFileError(error);
        RequireUnchanged(file, facts, size - missing + beyond, path);
        loaded.hold(std::move(text), length);
    } else if (pump) {
        std::string text = ReadAll(file, pump, path);
        RequireUnchanged(file, facts, text.size(), path);
        loaded.SetText(std::move(text), pump, sieve);
    } else {
        loaded.SetText(HoldOpenFile(file, path, wanted), sieve);
    }
    *this = std::move(loaded);
}

void TStringList::SetText(std::string text, const std::function<void()>& pump, TLineSieve* sieve) {
    if (text.size() > UINT32_MAX) {
        text.resize(std::min(text.size(), text.find('\0')));
        if (text.size() > UINT32_MAX)
            throw EInOutError(8, "Insufficient memory"); // beyond what 32-bit starts address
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
        nulLine_ = static_cast<std::size_t>(Count()) + (atLineStart ? 1 : 0);
    }
}

void TStringList::SetText(TFileText text, TLineSieve* sieve) {
    if (text.Holding() == FileHolding::Read) {
        SetText(std::move(text.read_), {}, sieve);
        return;
    }
    std::string_view bytes = text.Bytes();
    if (bytes.size() > UINT32_MAX) {
        bytes = bytes.substr(0, bytes.find('\0'));
        if (bytes.size() > UINT32_MAX)
            throw EInOutError(8, "Insufficient memory"); // beyond what 32-bit starts address
    }
    const std::size_t length = split(bytes, {}, sieve);
    hold(std::make_shared<const TFileText>(std::move(text)), length);
}

void TStringList::hold(std::shared_ptr<const TFileText> text, std::size_t length) {
    held_ = std::move(text);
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

bool TLineSieve::Sifts(std::string_view line) const {
    unsigned holds = 0;
    for (const char c : line)
        holds |= (c == Anywhere ? HoldsAnywhere : 0u) | (c == Marked ? HoldsMarked : 0u) |
                 (c == '\t' ? HoldsTab : 0u);
    return sifts(*this, line, holds);
}

namespace {
void siftLines(const TStringList& lines, std::size_t first, std::size_t last, TLineSieve& sieve) {
    for (std::size_t i = first; i < last; ++i) {
        const std::string_view line = lines[i];
        if (sieve.Sifts(line))
            sieve.Sift(static_cast<std::uint32_t>(i - first), line);
    }
}
} // namespace

void TStringList::Sift(TLineSieve& sieve) const {
    const auto count = static_cast<std::size_t>(Count());
    // A long list is sifted in two halves at once, as a split would be.
    if (count >= CurrentTuning().SiftInTwoLines) {
        std::unique_ptr<TLineSieve> second = sieve.Fork();
        parallel::Both([&] { siftLines(*this, 0, count / 2, sieve); },
                       [&] { siftLines(*this, count / 2, count, *second); });
        sieve.Join(*second, static_cast<std::uint32_t>(count / 2));
        return;
    }
    siftLines(*this, 0, count, sieve);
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
    content.reserve(capacity);
    std::size_t used = 0;
    for (;;) {
        // Read straight into the string: one copy, and usually one call.
        if (used == content.capacity())
            content.reserve(content.capacity() * 2);
        // Large files come in slices, so that pump can run in between; only
        // the slice about to be read is cleared before it.
        const std::size_t room = content.capacity() - used;
        const std::size_t want = pump ? std::min(std::size_t{4} << 20, room) : room;
        content.resize(used + want);
        std::size_t got = 0;
        if (const int error = os::Read(file, content.data() + used, want, got))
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

TFileText HoldWholeFile(const std::string& path, os::Writers writers, FileHolding wanted) {
    return HoldOpenFile(OpenForReading(path, writers), path, wanted);
}

TFileText HoldOpenFile(const os::File& file, std::string_view path, FileHolding wanted) {
    TFileText text;
    const FileFacts facts = FileFactsOfOpenFile(file);
    if (wanted == FileHolding::Pages && facts.Kind == FileKind::Regular && facts.Size > 0) {
        if (facts.Size > MaxReadableFileSize)
            RaiseFileTooLarge(path);
        // One byte more than the file holds shows a file grown since in the
        // same read.
        const auto bytes = static_cast<std::size_t>(facts.Size) + 1;
        os::PageBuffer pages(bytes, textTail(bytes));
        std::size_t used = 0;
        while (used < pages.Size()) {
            std::size_t got = 0;
            if (const int error = os::Read(file, pages.Data() + used, pages.Size() - used, got))
                RaiseFileError(error);
            if (got == 0)
                break;
            used += got;
        }
        RequireUnchanged(file, facts, used, path);
        text.pages_ = std::move(pages);
        text.pagesUsed_ = used;
        return text;
    }
    text.read_ = ReadAll(file, {}, path);
    if (facts.Kind == FileKind::Regular)
        RequireUnchanged(file, facts, text.read_.size(), path);
    return text;
}

void TStringList::LoadFromFile(const std::string& path) {
    SetText(ReadWholeFile(path));
}
