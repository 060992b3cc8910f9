#pragma once

// The multi-line text box of the viewer. Its lines live in our own store;
// Text is the lines each followed by CR LF, and SelStart / SelLength count in
// that text (a line break is two characters), mapped onto the Qt document.
// The text never changes by the user's hand: typed characters go to
// OnKeyPress and are swallowed, and editing keys, paste, cut and the editing
// entries of the context menu do nothing.

#include "platform/core/Controls.h"

#include <QPlainTextEdit>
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

private:
    friend class TMemo;
    TMemo& memo_;
    std::vector<std::string> lines_;
    int updating_ = 0;
};

class TMemo : public QPlainTextEdit, public IComponent {
public:
    explicit TMemo(QWidget* parent = nullptr);
    std::string Name() const override { return objectName().toStdString(); }

    TMemoLines Lines{*this};

    std::string Text() const;
    int TextLength() const;
    int SelStart() const;
    // Leaves an empty selection at offset.
    void SetSelStart(int offset);
    int SelLength() const;
    // Keeps the start, ends the selection length characters later and
    // scrolls the caret into view.
    void SetSelLength(int length);
    void SelectAll();
    std::string SelText() const;
    void CopyToClipboard();

    // A typed character by reference; setting it to 0 swallows it.
    std::function<void(char& key)> OnKeyPress;
    std::function<void()> OnMouseDown;
    std::function<void()> OnMouseUp;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

private:
    friend class TMemoLines;
    void rebuild();
    int toDocument(int textOffset) const;
    int fromDocument(int documentPosition) const;

    std::vector<int> textStarts_; // offset in Text of each line's start
    int textLength_ = 0;
};
