#pragma once

// The string list: an ordered list of byte strings with a whole-file load
// and a case-insensitive lookup.

#include "LargeVector.h"
#include "Os.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Looks at the lines a split finds that may matter to it while each line is
// at hand: the text is read once for both. A line is sifted when it holds
// Anywhere; when it is longer than Longer; or when it holds Marked and its
// trimming could leave Marked last or no tab in it: it has no tab, or its
// first or last byte is a blank (up to the space) or its last byte is Marked.
// A large text is split in parts at once, each part with a sieve of its own.
class TLineSieve {
public:
    TLineSieve(char anywhere, char marked, std::size_t longer)
        : Anywhere(anywhere), Marked(marked), Longer(longer) {}
    virtual ~TLineSieve() = default;

    // Each such line in order: its index in the part split and its text.
    virtual void Sift(std::uint32_t index, std::string_view line) = 0;
    // A sieve for a part split at the same time, after this one.
    virtual std::unique_ptr<TLineSieve> Fork() const = 0;
    // Takes over what next found; first is next's first line in the whole.
    virtual void Join(TLineSieve& next, std::uint32_t first) = 0;

    // Whether line is one to sift, by the rule above.
    bool Sifts(std::string_view line) const;

    char Anywhere;
    char Marked;
    std::size_t Longer;
};

// How a whole file's bytes are held: read into memory, or into pages of their
// own (os::PageBuffer). Never mapped: a file cut short under a mapping ends
// the process at the next look at a lost page, and a lease that keeps
// writers out holds only until a writer has waited long enough.
enum class FileHolding { Read, Pages };

// A whole file's bytes, held as HoldWholeFile could.
class TFileText {
public:
    std::string_view Bytes() const {
        return pages_.Data() ? std::string_view(pages_.Data(), pagesUsed_)
                             : std::string_view(read_);
    }
    FileHolding Holding() const { return pages_.Data() ? FileHolding::Pages : FileHolding::Read; }

private:
    friend TFileText HoldOpenFile(const os::File& file, std::string_view path, FileHolding wanted);
    friend class TStringList;
    os::PageBuffer pages_;
    std::size_t pagesUsed_ = 0;
    std::string read_;
};

// Opens path as OpenForReading does and holds its bytes as wanted where that
// can be: pages for a regular file that is not empty; it is read otherwise.
// Raises EInOutError as ReadWholeFile does, and EFileChanged for a file that
// changed while it was read (see RequireUnchanged).
TFileText HoldWholeFile(const std::string& path, os::Writers writers = os::Writers::Allowed,
                        FileHolding wanted = FileHolding::Pages);
// The same over a file opened so; path names it in errors.
TFileText HoldOpenFile(const os::File& file, std::string_view path, FileHolding wanted);

class TStringList {
public:
    TStringList() = default;
    TStringList(std::initializer_list<std::string_view> items);

    int Count() const { return static_cast<int>(starts_.empty() ? 0 : starts_.size() - 1); }
    bool Empty() const { return Count() == 0; }
    // The line, valid until the list next changes.
    [[gnu::always_inline]] std::string_view operator[](std::size_t index) const {
        const std::string_view all = text();
        return all.substr(starts_[index], lineEnd(all, index) - starts_[index]);
    }
    void Add(std::string_view item);
    void Clear();

    // The text the lines are stretches of, in order, and where line index
    // starts and ends in it: a search over the whole text finds lines
    // without visiting each.
    std::string_view Text() const { return text(); }
    std::size_t LineStart(std::size_t index) const { return starts_[index]; }
    std::size_t LineEnd(std::size_t index) const { return lineEnd(text(), index); }

    // Index of the first item equal to text without regard to the case of
    // Windows-1252 letters, or -1.
    int IndexOf(std::string_view text) const;

    // Replaces the content with the file's lines (see SetText). Raises
    // EInOutError when the file cannot be opened or read.
    void LoadFromFile(const std::string& path);

    // Replaces the content with the lines of text: CR LF, a lone CR and a lone
    // LF each end a line, a NUL ends the text, and a final line end adds no
    // empty line. The text's characters are kept as they are, in one piece.
    // pump, when given, runs now and then during a long split.
    // sieve, when given, sifts the lines as they are found.
    void SetText(std::string text, const std::function<void()>& pump = {},
                 TLineSieve* sieve = nullptr);
    // The same over a file's bytes; bytes on pages are held, not copied, for
    // as long as the lines are.
    void SetText(TFileText text, TLineSieve* sieve = nullptr);
    // The same over path's bytes held as HoldWholeFile holds them: a large
    // file on pages is split while it is read. With pump, which then runs now
    // and then, a file not on pages is read as ReadWholeFile reads it. The
    // file is let go once read. Raises EInOutError as HoldWholeFile does,
    // also EFileChanged; the list is unchanged then.
    void LoadWholeFile(const std::string& path, os::Writers writers, TLineSieve* sieve = nullptr,
                       FileHolding wanted = FileHolding::Pages,
                       const std::function<void()>& pump = {});

    // Sifts the lines as they stand (see TLineSieve).
    void Sift(TLineSieve& sieve) const;
    // The line (from 1) on which a NUL ended the text SetText was given, or 0
    // when none did: what followed it is not in the list.
    std::size_t NulLine() const { return nulLine_; }

    std::vector<std::string> Items() const;
    bool operator==(const TStringList& other) const;

private:
    // A line is a stretch of text_ from its start to the next line's, less
    // the line end between them: a line holds no CR or LF of its own. So
    // one 32-bit start keeps a million-line listing at four bytes per line
    // beyond its own characters. Lines added one by one can hold anything:
    // their lengths are kept as well.
    std::string_view text() const { return held_ ? heldText_ : std::string_view(text_); }
    [[gnu::always_inline]] std::size_t lineEnd(std::string_view all, std::size_t index) const {
        const std::uint32_t start = starts_[index];
        if (!lengths_.empty())
            return std::size_t{start} + lengths_[index];
        std::uint32_t end = starts_[index + 1];
        if (end > start && all[end - 1] == '\n')
            --end;
        if (end > start && all[end - 1] == '\r')
            --end;
        return end;
    }
    // How the bytes of a text come while it is split: the call brings those
    // from from to to, in slices, and tells arrived where each slice ends.
    using TextArrival = std::function<void(std::size_t from, std::size_t to,
                                           const std::function<void(std::size_t)>& arrived)>;
    // Splits text into starts_ up to its first NUL; returns the length split.
    // With arrival, text's bytes are still to come.
    std::size_t split(std::string_view text, const std::function<void()>& pump, TLineSieve* sieve,
                      const TextArrival* arrival = nullptr);
    // split's way for a large text at hand without a pump: a part per
    // processor at once, joined in order into starts; returns the length split.
    static std::size_t splitInParts(std::string_view text, TLineSieve* sieve,
                                    LargeVector<std::uint32_t>& starts);
    // Holds text, whose first length bytes were split, for as long as the lines.
    void hold(std::shared_ptr<const TFileText> text, std::size_t length);
    // Makes the text the list's own, for a change.
    void own();
    // Notes the line a NUL cut, when one cut the text now held.
    void noteNul(bool cut);

    std::string text_;
    // Or the file text the lines are stretches of, up to its first NUL.
    std::shared_ptr<const TFileText> held_;
    std::string_view heldText_;
    // Each line's start, and after the last line where the text ends.
    LargeVector<std::uint32_t> starts_;
    std::vector<std::uint32_t> lengths_; // for lines added one by one
    std::size_t nulLine_ = 0;
};

// Splits text into lines by the rules of TStringList::SetText.
std::vector<std::string> SplitLines(std::string_view text);

// Reads everything from an open file; raises EInOutError, also past
// MaxReadableFileSize bytes (naming path). pump, when given, runs between the
// reads of a large file.
std::string ReadAll(const os::File& file, const std::function<void()>& pump = {},
                    std::string_view path = {});

// Opens a file for reading. Raises EInOutError unless path names (or links
// to) a regular file the program can hold (see RequireReadableFile): a
// folder, FIFO or device is never opened or waited on. With writers refused,
// a file another process has open for writing is "File access denied".
os::File OpenForReading(const std::string& path, os::Writers writers = os::Writers::Allowed);

// Reads a whole file in one go. Raises EInOutError on failure and refuses
// what OpenForReading refuses. pump as for ReadAll.
std::string ReadWholeFile(const std::string& path, os::Writers writers = os::Writers::Allowed,
                          const std::function<void()>& pump = {});
