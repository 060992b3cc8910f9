// The application frame on Qt: start, message loop, cursor and dialogs.

#include "QtNative.h"
#include "QtText.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/Native.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>
#include <memory>

// QApplication keeps references to argc and argv for its whole life. Members are destroyed in
// reverse order, so app, declared last, goes while the others still exist.
struct TNativeApplication {
    int argc = 1;
    char* argv[2] = {nullptr, nullptr};
    std::string program;
    std::unique_ptr<QApplication> app;
};

TNativeApplication* NativeStartApplication(const char* programPath) {
    if (QCoreApplication::instance())
        return nullptr; // started by its owner (the tests)
    // On the heap and never moved, since argv[0] points into the program string held beside it.
    auto* native = new TNativeApplication;
    native->program = programPath ? programPath : "zelmora";
    native->argv[0] = native->program.data();
    // Qt gets none of our arguments: a project path that looks like a Qt
    // option stays ours.
    native->app = std::make_unique<QApplication>(native->argc, native->argv);
    return native;
}

int NativeRunApplication() {
    return QApplication::exec();
}

// Takes the null that NativeStartApplication returns for an application it did not create, and
// then leaves that one running.
void NativeEndApplication(TNativeApplication* application) {
    delete application;
}

void NativeProcessMessages() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void NativeSetScreenCursor(TCursor cursor) {
    // Cursors need a GUI application; without one, or with only a core application, the call does
    // nothing.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // Qt stacks override cursors. Each hourglass call pushes one, and a call with any other value
    // pops them all, so two hourglass calls need only one reset.
    if (cursor == TCursor::crHourGlass)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
}

TForm* NativeActiveForm() {
    // The cast gives null when the control found is not a form.
    return dynamic_cast<TForm*>(ControlOf(QApplication::activeWindow()));
}

namespace {
// The dialogs are modal and take the active window as parent; each call returns only after the
// user has closed its dialog.
class QtDialogs : public IDialogs {
public:
    void MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon) override;
    bool InputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) override;
    std::optional<std::string> OpenFile(const std::string& caption, const std::string& folder,
                                        const std::string& filter) override;
};

std::optional<std::string> QtDialogs::OpenFile(const std::string& caption,
                                               const std::string& folder,
                                               const std::string& filter) {
    QFileDialog dialog(QApplication::activeWindow(), ToQ(caption), ToQ(folder), ToQ(filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The size is settled first, because the placing that follows depends on it.
    dialog.adjustSize();
    KeepWidgetOnScreen(&dialog, QApplication::activeWindow());
    // Cancelling gives no value, which the caller can tell from a chosen path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return FromQ(dialog.selectedFiles().front());
}

void QtDialogs::MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(ToQ(caption));
    box.setText(ToQ(text));
    // Plain text shows characters such as "<" as they are; by default Qt guesses whether a text is
    // rich text.
    box.setTextFormat(Qt::PlainText);
    switch (icon) {
    case TMsgIcon::None:
        break;
    case TMsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case TMsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TMsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool QtDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                           std::string& value) {
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(ToQ(caption));
    // The dialog is the parent of the layout and the widgets made with new, so they are deleted
    // with it on every return.
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(ToQ(prompt), &dialog);
    label->setTextFormat(Qt::PlainText);
    auto* edit = new QLineEdit(&dialog);
    // Set before the text, so a longer starting value is cut to 255 characters too, and accepting
    // the dialog then returns the shortened one.
    edit->setMaxLength(255);
    edit->setText(ToQ(value));
    edit->selectAll();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // The button box only sends signals; these connections end exec with the matching result.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    // On cancel value keeps what the caller put in. An empty entry that is accepted still counts
    // as an answer and returns true.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = FromQ(edit->text());
    return true;
}
} // namespace

// Makes a new object at each call, owned by the caller; it holds no state of its own.
std::unique_ptr<IDialogs> NativeDialogs() {
    return std::make_unique<QtDialogs>();
}
