/*
 * Runs the buttons and keys of a report viewer around one memo. Shortcut keys arrive as control
 * characters and are passed to the same handlers as the buttons, so both follow one set of rules.
 * Find stores the text and the position of the match, and Find Next goes on from there.
 * UpdateButtons derives what is enabled from the memo's lines, its selection and the search text,
 * so it has to run after a change to one of these.
 */
#include "ContentScreen.h"

#include "platform/core/SysUtils.h"
#include "platform/widgets/Forms.h"
#include "support/TextRoutines.h"

TContentForm* ContentForm = nullptr;

namespace {
// The classic window frame around the client area, left plus right.
constexpr int frameWidth = 16;

// Control-key characters as the memo's key press delivers them (Ctrl+A is 1).
constexpr char ctrlA = 1;
constexpr char ctrlC = 3;
constexpr char ctrlF = 6;
constexpr char ctrlN = 14;
constexpr char escape = 27;
} // namespace

TContentForm::TContentForm() {
    LoadLayout();
}

void TContentForm::Show() {
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    // Its own place where that is on the screen of the window it reports on.
    TForm* from = Screen.ActiveForm();
    // The active window was read first, because showing this one may make it the active one. With
    // none active, the window's own screen counts.
    show();
    KeepOnScreen(this, from ? from : this);
}

bool TContentForm::KeyDown(TKey key, TShiftState) {
    if (key != vkEscape)
        return false;
    hide();
    return true;
}

// Reports count the frame while resize takes the client area: SetWidth(616) makes the client 600
// wide, and Width() gives 616 back.
void TContentForm::SetWidth(int width) {
    resize(width - frameWidth, height());
}

int TContentForm::Width() const {
    return width() + frameWidth;
}

// Button1 is set first, since the next two read its state: an empty memo disables all three.
void TContentForm::UpdateButtons() {
    Button1->setEnabled(Memo1->Lines.Count() >= 1);
    Button2->setEnabled(Button1->isEnabled() && Memo1->SelLength() > 0);
    Button3->setEnabled(Button1->isEnabled());
    Button4->setEnabled(!SearchText.empty());
}

// Drops the previous search, which leaves Find Next disabled until a text has been given.
void TContentForm::FormShow() {
    SearchPos = 0;
    SearchText.clear();
    UpdateButtons();
}

void TContentForm::Memo1MouseDown() {
    UpdateButtons();
}

void TContentForm::Button1Click() {
    // The shortcut keys call this handler directly, so a disabled button has to be checked for
    // here as well.
    if (Button1->isEnabled()) {
        Memo1->SelectAll();
        UpdateButtons();
    }
    Memo1->setFocus();
}

void TContentForm::Button2Click() {
    if (Button2->isEnabled())
        Memo1->CopyToClipboard();
    Memo1->setFocus();
}

void TContentForm::selectMatch(std::int32_t position) {
    SearchPos = position;
    // Positions count from 1 and the memo's selection from 0: a match at position 1 starts at 0.
    // The match is as long as the text searched for, as the two differ at most in case.
    Memo1->SetSelStart(position - 1);
    Memo1->SetSelLength(static_cast<int>(SearchText.size()));
}

void TContentForm::Button3Click() {
    if (!Button3->isEnabled())
        return;
    // OK and Cancel go on alike; Cancel leaves the earlier text.
    Application.Dialogs().InputQuery("Search", "Give text to search", SearchText);
    if (!SearchText.empty()) {
        // Find starts at the first character again, wherever the last match was.
        const std::int32_t p = PosFrom(UpperCase(SearchText), UpperCase(Memo1->Text()), 1);
        if (p > 0)
            selectMatch(p);
        else
            Memo1->SetSelLength(0);
        Memo1->setFocus();
    }
    UpdateButtons();
}

void TContentForm::Button4Click() {
    if (!Button4->isEnabled())
        return;
    // Steps over the whole current match, so matches don't overlap: "aa" in "aaaa" is found at 1
    // and then at 3.
    SearchPos = CheckedAddI32(SearchPos, static_cast<std::int64_t>(SearchText.size()));
    const std::string text = Memo1->Text();
    if (SearchPos < static_cast<std::int64_t>(text.size())) {
        const std::int32_t p = PosFrom(UpperCase(SearchText), UpperCase(text), SearchPos);
        if (p > 0)
            selectMatch(p);
        else
            Memo1->SetSelLength(0);
        Memo1->setFocus();
    }
}

void TContentForm::Memo1KeyPress(char& key) {
    switch (key) {
    case ctrlA:
        Button1Click();
        break;
    case ctrlC:
        Button2Click();
        break;
    case ctrlF:
        Button3Click();
        break;
    case ctrlN:
        Button4Click();
        break;
    case escape:
        hide();
        break;
    default:
        break;
    }
    key = 0; // the memo never receives a typed character
}
