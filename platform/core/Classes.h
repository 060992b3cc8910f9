#pragma once

// The string list: an ordered list of byte strings with a whole-file load
// and a case-insensitive lookup.

#include "Os.h"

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
    // The line (from 1) on which a NUL ended the text SetText was given, or 0
    // when none did: what followed it is not in the list.
    std::size_t NulLine() const { return nulLine_; }

    std::vector<std::string> Items() const;
    bool operator==(const TStringList& other) const;

private:
    // A line is a stretch of text_; 32-bit spans keep a million-line listing
    // at a few bytes per line beyond its own characters.
    using Span = TStringListSpan;
    std::string_view text() const { return text_; }
    // Splits text into spans_ up to its first NUL; returns the length split.
    std::size_t split(std::string_view text, const std::function<void()>& pump);

    std::string text_;
    std::vector<Span> spans_;
    std::size_t nulLine_ = 0;
};

// Splits text into lines by the rules of TStringList::SetText.
std::vector<std::string> SplitLines(std::string_view text);

// Reads everything from an open file; raises EInOutError, also past
// MaxReadableFileSize bytes (naming path). pump, when given, runs between the
// reads of a large file.
std::string ReadAll(const os::File& file, const std::function<void()>& pump = {},
                    std::string_view path = {});

// Asks for large pages for a big buffer about to be filled: on machines where
// every 4 KiB page fault is costly this makes loading a large listing several
// times faster. Only a hint; nothing changes when it is refused.
void AdviseLargeBuffer(void* data, std::size_t bytes);

// Opens a file for reading. Raises EInOutError unless path names (or links
// to) a regular file the program can hold (see RequireReadableFile): a
// folder, FIFO or device is never opened or waited on. With writers refused,
// a file another process has open for writing is "File access denied".
os::File OpenForReading(const std::string& path, os::Writers writers = os::Writers::Allowed);

// Reads a whole file in one go. Raises EInOutError on failure and refuses
// what OpenForReading refuses. pump as for ReadAll.
std::string ReadWholeFile(const std::string& path, os::Writers writers = os::Writers::Allowed,
                          const std::function<void()>& pump = {});
