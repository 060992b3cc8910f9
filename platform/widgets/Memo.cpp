/*
 * Keeps the memo's lines and answers questions about text and selection from them. A change to the
 * lines calls rebuild at once, or at the end of the update when one is open. The selection setters
 * clamp their offsets to the text's length.
 */
#include "Memo.h"

#include <algorithm>

void TMemoLines::BeginUpdate() {
    ++updating_;
}

void TMemoLines::EndUpdate() {
    // Updates nest: only the outermost EndUpdate rebuilds, and one without a BeginUpdate does
    // nothing.
    if (updating_ > 0 && --updating_ == 0)
        memo_.rebuild();
}

void TMemoLines::Clear() {
    lines_.clear();
    if (updating_ == 0)
        memo_.rebuild();
}

void TMemoLines::Add(const std::string& line) {
    // A line holding a line break becomes several lines, as in the text box.
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\r' || line[i] == '\n') {
            lines_.push_back(line.substr(start, i - start));
            if (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    // What follows the last break, empty when the line ends with one: "a" with a CR LF adds "a"
    // and an empty line.
    lines_.push_back(line.substr(start));
    if (updating_ == 0)
        memo_.rebuild();
}

int TMemoLines::Count() const {
    int n = static_cast<int>(lines_.size());
    if (n > 0 && lines_.back().empty())
        --n;
    return n;
}

std::string TMemo::Text() const {
    std::string text;
    text.reserve(static_cast<std::size_t>(textLength_));
    for (const std::string& line : Lines.All()) {
        text += line;
        text += "\r\n";
    }
    return text;
}

int TMemo::SelStart() const {
    return selection().first;
}

void TMemo::SetSelStart(int offset) {
    offset = std::clamp(offset, 0, textLength_);
    setSelection(offset, offset);
}

int TMemo::SelLength() const {
    const auto [start, end] = selection();
    return end - start;
}

void TMemo::SetSelLength(int length) {
    const int start = SelStart();
    // In a text of 10 characters with the start at 8, a length of 5 ends the selection at 10; a
    // negative length leaves it empty.
    setSelection(start, std::clamp(start + std::max(length, 0), 0, textLength_));
}

void TMemo::SelectAll() {
    setSelection(0, textLength_);
}

std::string TMemo::SelText() const {
    const auto [start, end] = selection();
    return Text().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}
