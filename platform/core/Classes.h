#pragma once

// The string list: an ordered list of byte strings with a whole-file load,
// a case-insensitive lookup and the comma-text form used to store lists.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TStringListSpan {
    std::uint32_t offset;
    std::uint32_t length;
};

class TStringList {
public:
    TStringList() = default;
    TStringList(std::initializer_list<std::string_view> items);

    int Count() const { return static_cast<int>(spans_.size()); }
    bool Empty() const { return spans_.empty(); }
    // The line, valid until the list next changes.
    std::string_view operator[](std::size_t index) const {
        return text().substr(spans_[index].offset, spans_[index].length);
    }
    void Add(std::string_view item);
    void Clear();

    // The text the lines are stretches of, in order, and where line index
    // starts and ends in it: a search over the whole text finds lines
    // without visiting each.
    std::string_view Text() const { return text(); }
    std::size_t LineStart(std::size_t index) const { return spans_[index].offset; }
    std::size_t LineEnd(std::size_t index) const {
        return std::size_t{spans_[index].offset} + spans_[index].length;
    }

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
    void SetText(std::string text, const std::function<void()>& pump = {});

    // The same from the regular file open as fd, mapped rather than read:
    // no copy and no fresh memory for a large listing. The list keeps fd,
    // and the read lease the caller holds on it, until its content changes,
    // so that no writer can shorten the file under the mapping. Returns false,
    // leaving the list and fd as they were, when the file cannot be mapped.
    bool MapFile(int fd, const std::function<void()>& pump = {});

    std::string CommaText() const;
    void SetCommaText(std::string_view text);

    std::vector<std::string> Items() const;
    bool operator==(const TStringList& other) const;

private:
    // A line is a stretch of text_; 32-bit spans keep a million-line listing
    // at a few bytes per line beyond its own characters.
    using Span = TStringListSpan;
    struct Mapping;
    std::string_view text() const { return mapping_ ? mapped_ : std::string_view(text_); }
    // Splits text into spans_ up to its first NUL; returns the length split.
    std::size_t split(std::string_view text, const std::function<void()>& pump);
    void unmap();

    std::string text_;
    std::shared_ptr<const Mapping> mapping_; // shared by copies, read-only
    std::string_view mapped_;                // the mapped text before any NUL
    std::vector<Span> spans_;
};

// Splits text into lines by the rules of TStringList::SetText.
std::vector<std::string> SplitLines(std::string_view text);

// Reads everything from an open file descriptor; raises EInOutError. pump,
// when given, runs between the reads of a large file.
std::string ReadAll(int fd, const std::function<void()>& pump = {});

// Asks for large pages for a big buffer about to be filled: on machines where
// every 4 KiB page fault is costly this makes loading a large listing several
// times faster. Only a hint; nothing changes when it is refused.
void AdviseLargeBuffer(void* data, std::size_t bytes);

// Opens a file for reading and returns its descriptor. Raises EInOutError; a
// directory or a FIFO counts as a file that cannot be read, so that opening
// never waits for a FIFO's writer.
int OpenForReading(const std::string& path);

// Reads a whole file in one go. Raises EInOutError on failure; a directory or
// a FIFO counts as a file that cannot be read.
std::string ReadWholeFile(const std::string& path);
