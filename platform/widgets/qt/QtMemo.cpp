// The memo on a read-only QPlainTextEdit. Qt's text counts a line break as
// one character; the memo's offsets count CR LF as two.

#include "QtNative.h"
#include "QtText.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/Memo.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>

namespace {
// The character a key press types, as the classic key press event reports it
// (Ctrl+A is 1 ... Ctrl+Z is 26), or 0 for a key that types none.
char typedCharacter(const QKeyEvent* event) {
    const int key = event->key();
    // Tested first, so that Ctrl with a letter gives its control code whatever text Qt attaches:
    // Ctrl+C gives 3.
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
    // Takes a single printable character. Control codes and 127 are left out, so keys such as
    // Delete fall through to 0.
    if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() != 127) {
        std::string bytes = FromQ(text);
        return bytes.empty() ? 0 : bytes[0];
    }
    return 0;
}

// These are the only keys keyPressEvent hands on to the editor. Modifiers are not looked at, so
// Shift with an arrow key still extends the selection.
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

class QtMemoEdit : public QPlainTextEdit {
public:
    QtMemoEdit(TMemo* memo, QWidget* parent) : QPlainTextEdit(parent), memo_(memo) {
        // The user selects and copies; nothing can edit the text.
        setReadOnly(true);
        // Must follow setReadOnly, which sets these flags itself and would take away selection by
        // keyboard.
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setUndoRedoEnabled(false);
    }

    int ToDocument(int textOffset) const {
        const std::vector<int>& starts = memo_->LineStarts();
        // Offsets outside the text are moved to its nearest end, so callers may pass any number.
        textOffset = std::clamp(textOffset, 0, memo_->TextLength());
        if (starts.empty())
            return 0;
        auto it = std::upper_bound(starts.begin(), starts.end(), textOffset);
        const auto line = static_cast<std::size_t>(it - starts.begin()) - 1;
        const int column = textOffset - starts[line];
        const int length = static_cast<int>(memo_->Lines[line].size());
        // Inside a line break counts as its end; past it, the next line's start.
        const int documentStart = starts[line] - static_cast<int>(line);
        // With the lines "ab" and "c", offset 3 lies between CR and LF: column 3 is cut to length
        // 2, giving position 2. Offset 7, the end of the text, is column 3 of the last line, which
        // is length + 2, so one more is allowed and the result is 3 + 2 = 5.
        return documentStart + std::min(column, length + (column >= length + 2 ? 1 : 0));
    }

    // Each memo line is one block of the document, so the column carries over unchanged. This
    // needs lines that contain no line break of their own.
    int FromDocument(int position) const {
        const std::vector<int>& starts = memo_->LineStarts();
        if (starts.empty())
            return 0;
        const QTextBlock block = document()->findBlock(position);
        const auto line = static_cast<std::size_t>(std::max(block.blockNumber(), 0));
        // The break after the last line leaves an empty block at the end of the document. A
        // position there has no memo line and means the end of the text.
        if (line >= starts.size())
            return memo_->TextLength();
        return starts[line] + (position - block.position());
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        char ch = typedCharacter(event);
        // Typed characters go to the handler and stop there, Ctrl with a letter included: Ctrl+C
        // arrives as 3 and does not start Qt's own copy.
        if (ch != 0) {
            if (memo_->OnKeyPress)
                Guard([&] { memo_->OnKeyPress(ch); });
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
    void mousePressEvent(QMouseEvent* event) override {
        // The base handler runs first, so the cursor has already moved when OnMouseDown looks at
        // the selection.
        QPlainTextEdit::mousePressEvent(event);
        if (memo_->OnMouseDown)
            Guard(memo_->OnMouseDown);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QPlainTextEdit::mouseReleaseEvent(event);
        if (memo_->OnMouseUp)
            Guard(memo_->OnMouseUp);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        // Only what a report allows: copy and select all.
        QMenu menu(this);
        QAction* copy = menu.addAction("&Copy");
        copy->setEnabled(memo_->SelLength() > 0);
        QAction* all = menu.addAction("Select &All");
        // Waits until the menu closes. Dismissing it returns null, which matches neither action,
        // so nothing happens.
        QAction* chosen = menu.exec(event->globalPos());
        if (chosen == copy)
            Guard([this] { memo_->CopyToClipboard(); });
        else if (chosen == all)
            memo_->SelectAll();
    }
    // Qt routes both paste and drop through these two functions, so overriding them closes both
    // ways in.
    void insertFromMimeData(const QMimeData*) override {}
    bool canInsertFromMimeData(const QMimeData*) const override { return false; }

private:
    TMemo* memo_;
};

// The unchecked cast relies on the TMemo constructor, which gives the memo a QtMemoEdit.
QtMemoEdit* editOf(const TMemo& memo) {
    return static_cast<QtMemoEdit*>(NativeWidget(memo));
}
} // namespace

TMemo::TMemo(TControl* parent) : TControl(parent) {
    // The widget must be attached before rebuild, which reaches it through editOf.
    SetNative(AdoptWidget(this, new QtMemoEdit(this, parent ? NativeWidget(*parent) : nullptr)));
    rebuild();
}

// Recomputes the line starts and the document together, since the offset conversions need the two
// to match. The last line gets a break as well: "ab" and "c" give starts 0 and 4, a text length of
// 7 and a document of 5 characters. Setting the text also drops the selection.
void TMemo::rebuild() {
    const std::vector<std::string>& lines = Lines.All();
    textStarts_.clear();
    textStarts_.reserve(lines.size());
    std::string all;
    int offset = 0;
    for (const std::string& line : lines) {
        textStarts_.push_back(offset);
        offset += static_cast<int>(line.size()) + 2;
        all += line;
        all += '\n';
    }
    textLength_ = offset;
    editOf(*this)->setPlainText(ToQ(all));
}

std::pair<int, int> TMemo::selection() const {
    const QtMemoEdit* edit = editOf(*this);
    const QTextCursor cursor = edit->textCursor();
    // The start is never after the end, even when the user dragged backwards.
    return {edit->FromDocument(cursor.selectionStart()), edit->FromDocument(cursor.selectionEnd())};
}

void TMemo::setSelection(int start, int end) {
    QtMemoEdit* edit = editOf(*this);
    // This is a copy of the widget's cursor, so the change takes effect only through
    // setTextCursor. The anchor goes to start and the caret to end, which is the end that gets
    // scrolled into view.
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(edit->ToDocument(start));
    cursor.setPosition(edit->ToDocument(end), QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
}

void TMemo::CopyToClipboard() {
    // Plain text with this platform's line ends.
    std::string text = SelText();
    std::string plain;
    plain.reserve(text.size());
    // Drops a CR only when an LF follows, so "a\r\nb" becomes "a\nb" while a lone CR, even as the
    // last character, is kept.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            plain += text[i];
    QGuiApplication::clipboard()->setText(ToQ(plain));
}

void TMemo::SetWordWrap(bool wrap) {
    editOf(*this)->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(bool always) {
    const Qt::ScrollBarPolicy policy = always ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    editOf(*this)->setHorizontalScrollBarPolicy(policy);
    editOf(*this)->setVerticalScrollBarPolicy(policy);
}

void TMemo::SetHideSelection(bool hide) {
    if (hide)
        return;
    QtMemoEdit* edit = editOf(*this);
    QPalette palette = edit->palette();
    // Qt draws the selection in the inactive colours while the memo lacks the focus. Copying the
    // active ones keeps it looking the same either way.
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    edit->setPalette(palette);
}
