#pragma once

// The string list: an ordered list of byte strings with a whole-file load,
// a case-insensitive lookup and the comma-text form used to store lists.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TStringList {
public:
    TStringList() = default;
    TStringList(std::initializer_list<std::string> items) : items_(items) {}

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    const std::string& operator[](std::size_t index) const { return items_[index]; }
    std::string& operator[](std::size_t index) { return items_[index]; }
    void Add(std::string item) { items_.push_back(std::move(item)); }
    void Clear() { items_.clear(); }
    void Reserve(std::size_t n) { items_.reserve(n); }

    // Index of the first item equal to text without regard to the case of
    // Windows-1252 letters, or -1.
    int IndexOf(std::string_view text) const;

    // Replaces the content with the file's lines (see SetText). Raises
    // EInOutError when the file cannot be opened or read.
    void LoadFromFile(const std::string& path);

    // Replaces the content with the lines of text: CR LF, a lone CR and a lone
    // LF each end a line, a NUL ends the text, and a final line end adds no
    // empty line.
    void SetText(std::string_view text);

    std::string CommaText() const;
    void SetCommaText(std::string_view text);

    const std::vector<std::string>& Items() const { return items_; }
    bool operator==(const TStringList& other) const = default;

private:
    std::vector<std::string> items_;
};

// Splits text into lines by the rules of TStringList::SetText.
std::vector<std::string> SplitLines(std::string_view text);

// Reads a whole file in one go. Raises EInOutError on failure; a directory
// counts as a file that cannot be read.
std::string ReadWholeFile(const std::string& path);
