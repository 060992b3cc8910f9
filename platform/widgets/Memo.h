#pragma once

// The multi-line text box of the viewer. Its lines live in our own store;
// Text is the lines each followed by CR LF, and SelStart / SelLength count in
// that text (a line break is two characters), mapped onto the toolkit's
// text. The text never changes by the user's hand: typed characters go to
// OnKeyPress and are swallowed, and editing keys, paste, cut and the editing
// entries of the context menu do nothing.

#include "platform/widgets/Widgets.h"

#include <functional>
#include <string>
#include <vector>

class TMemo;

class TMemoLines {
public:
    explicit TMemoLines(TMemo& memo) : memo_(memo) {}
    void BeginUpdate();
    void EndUpdate();
    void Clear();
    void Add(const std::string& line);
    // The number of lines; a trailing empty line does not count.
    int Count() const;
    const std::string& operator[](std::size_t i) const { return lines_[i]; }
    const std::vector<std::string>& All() const { return lines_; }

private:
    TMemo& memo_;
    std::vector<std::string> lines_;
    int updating_ = 0;
};

class TMemo : public TControl {
public:
    explicit TMemo(TControl* parent = nullptr);

    TMemoLines Lines{*this};

    std::string Text() const;
    int TextLength() const { return textLength_; }
    int SelStart() const;
    // Leaves an empty selection at offset.
    void SetSelStart(int offset);
    int SelLength() const;
    // Keeps the start, ends the selection length characters later and
    // scrolls the caret into view.
    void SetSelLength(int length);
    void SelectAll();
    std::string SelText() const;
    // The selection as plain text with the system's line ends.
    void CopyToClipboard();

    // Long lines run on instead of wrapping; both scroll bars always show;
    // the selection stays visible without the focus.
    void SetWordWrap(bool wrap);
    void SetScrollBars(bool always);
    void SetHideSelection(bool hide);

    // A typed character by reference; setting it to 0 swallows it.
    std::function<void(char& key)> OnKeyPress;
    std::function<void()> OnMouseDown;
    std::function<void()> OnMouseUp;

    // Where each line starts in Text, for the toolkit side's mapping.
    const std::vector<int>& LineStarts() const { return textStarts_; }

private:
    friend class TMemoLines;
    void rebuild();
    // The toolkit side: selection as offsets in Text.
    void setSelection(int start, int end);
    std::pair<int, int> selection() const;

    std::vector<int> textStarts_;
    int textLength_ = 0;
};
