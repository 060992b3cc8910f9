#include "Memo.h"

#include "Forms.h"
#include "QtText.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>

void TMemoLines::BeginUpdate() {
    ++updating_;
}

void TMemoLines::EndUpdate() {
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

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // The user selects and copies; nothing can edit the text.
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    rebuild();
}

void TMemo::rebuild() {
    textStarts_.clear();
    textStarts_.reserve(Lines.lines_.size());
    std::string all;
    int offset = 0;
    for (const std::string& line : Lines.lines_) {
        textStarts_.push_back(offset);
        offset += static_cast<int>(line.size()) + 2;
        all += line;
        all += '\n';
    }
    textLength_ = offset;
    setPlainText(ToQ(all));
}

std::string TMemo::Text() const {
    std::string text;
    text.reserve(static_cast<std::size_t>(textLength_));
    for (const std::string& line : Lines.lines_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

int TMemo::TextLength() const {
    return textLength_;
}

int TMemo::toDocument(int textOffset) const {
    textOffset = std::clamp(textOffset, 0, textLength_);
    if (textStarts_.empty())
        return 0;
    auto it = std::upper_bound(textStarts_.begin(), textStarts_.end(), textOffset);
    const auto line = static_cast<std::size_t>(it - textStarts_.begin()) - 1;
    const int column = textOffset - textStarts_[line];
    const int length = static_cast<int>(Lines.lines_[line].size());
    // Inside a line break counts as its end; past it, the next line's start.
    const int documentStart = textStarts_[line] - static_cast<int>(line);
    return documentStart + std::min(column, length + (column >= length + 2 ? 1 : 0));
}

int TMemo::fromDocument(int position) const {
    if (textStarts_.empty())
        return 0;
    const QTextBlock block = document()->findBlock(position);
    const auto line = static_cast<std::size_t>(std::max(block.blockNumber(), 0));
    if (line >= textStarts_.size())
        return textLength_;
    return textStarts_[line] + (position - block.position());
}

int TMemo::SelStart() const {
    return fromDocument(textCursor().selectionStart());
}

void TMemo::SetSelStart(int offset) {
    QTextCursor cursor = textCursor();
    cursor.setPosition(toDocument(offset));
    setTextCursor(cursor);
}

int TMemo::SelLength() const {
    const QTextCursor cursor = textCursor();
    return fromDocument(cursor.selectionEnd()) - fromDocument(cursor.selectionStart());
}

void TMemo::SetSelLength(int length) {
    const int start = SelStart();
    QTextCursor cursor = textCursor();
    cursor.setPosition(toDocument(start));
    cursor.setPosition(toDocument(start + std::max(length, 0)), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TMemo::SelectAll() {
    selectAll();
}

std::string TMemo::SelText() const {
    const int start = SelStart();
    return Text().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(SelLength()));
}

void TMemo::CopyToClipboard() {
    // Plain text with this platform's line ends.
    std::string text = SelText();
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            plain += text[i];
    QGuiApplication::clipboard()->setText(ToQ(plain));
}

namespace {
// The character a key press types, as the classic key press event reports it
// (Ctrl+A is 1 ... Ctrl+Z is 26), or 0 for a key that types none.
char typedCharacter(const QKeyEvent* event) {
    const int key = event->key();
    if ((event->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<char>(key - Qt::Key_A + 1);
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return '\r';
    if (key == Qt::Key_Backspace)
        return '\b';
    if (key == Qt::Key_Escape)
        return 27;
    if (key == Qt::Key_Tab)
        return '\t';
    const QString text = event->text();
    if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() != 127) {
        std::string bytes = FromQ(text);
        return bytes.empty() ? 0 : bytes[0];
    }
    return 0;
}

bool isNavigation(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}
} // namespace

void TMemo::keyPressEvent(QKeyEvent* event) {
    char ch = typedCharacter(event);
    if (ch != 0) {
        if (OnKeyPress)
            Guard([&] { OnKeyPress(ch); });
        event->accept();
        return; // a typed character never reaches the text
    }
    if (isNavigation(event)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Delete, Insert (paste), and the rest edit without typing: ignored.
    event->accept();
}

void TMemo::mousePressEvent(QMouseEvent* event) {
    QPlainTextEdit::mousePressEvent(event);
    if (OnMouseDown)
        Guard(OnMouseDown);
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseReleaseEvent(event);
    if (OnMouseUp)
        Guard(OnMouseUp);
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
    // Only what a report allows: copy and select all.
    QMenu menu(this);
    QAction* copy = menu.addAction("&Copy");
    copy->setEnabled(SelLength() > 0);
    QAction* all = menu.addAction("Select &All");
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == copy)
        Guard([this] { CopyToClipboard(); });
    else if (chosen == all)
        SelectAll();
}

void TMemo::insertFromMimeData(const QMimeData*) {}

bool TMemo::canInsertFromMimeData(const QMimeData*) const {
    return false;
}
