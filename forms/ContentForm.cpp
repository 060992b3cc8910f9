// Layout of the text viewer window.

#include "viewer/ContentScreen.h"

namespace {
// Returns the pointer in its own type, so a control can be created, named and assigned to its
// typed member in one statement.
template <class T> T* named(T* control, const char* name) {
    control->setObjectName(name);
    return control;
}
} // namespace

void TContentForm::LoadLayout() {
    setObjectName("ContentForm");
    SetCaption("ContentForm");
    setFont(MakeFont("MS Sans Serif", 11));
    resize(484, 418); // the client area of a 500 x 456 window
    move(345, 660);

    Memo1 = named(new TMemo(this), "Memo1");
    Memo1->setFont(MakeFont("Courier New", 11));
    Memo1->SetWordWrap(false); // report columns stay aligned
    Memo1->SetScrollBars(true);
    // The selection stays visible while the memo has no focus.
    Memo1->SetHideSelection(false);
    Memo1->OnKeyPress = [this](char& key) { Memo1KeyPress(key); };
    Memo1->OnMouseDown = [this] { Memo1MouseDown(); };
    // Release runs the press handler too, so Memo1MouseDown runs at both ends of a drag.
    Memo1->OnMouseUp = [this] { Memo1MouseDown(); };
    Place(Memo1, 0, 0, 469, 346, akLeft | akTop | akRight | akBottom);

    Button3 = named(new TButton(this), "Button3");
    Button3->setText("&Find");
    Button3->OnClick = [this] { Button3Click(); };
    Place(Button3, 8, 362, 75, 25, akLeft | akBottom);

    Button4 = named(new TButton(this), "Button4");
    Button4->setText("Find &Next");
    Button4->OnClick = [this] { Button4Click(); };
    Place(Button4, 96, 362, 81, 25, akLeft | akBottom);

    Button1 = named(new TButton(this), "Button1");
    Button1->setText("Select &All");
    Button1->OnClick = [this] { Button1Click(); };
    // Anchored right where the two Find buttons are anchored left: the gap from 96 + 81 = 177 to
    // 256 takes up added width.
    Place(Button1, 256, 362, 75, 25, akRight | akBottom);

    Button2 = named(new TButton(this), "Button2");
    Button2->setText("&Copy to Clipboard");
    Button2->OnClick = [this] { Button2Click(); };
    Place(Button2, 344, 362, 121, 25, akRight | akBottom);

    struct Hint {
        TLabel** label;
        const char* name;
        const char* text;
        int left, width, anchors;
    };
    // Each row holds the address of a member, so the loop can store the label it creates back into
    // the form.
    const Hint hints[] = {
        {&Label1, "Label1", "Ctrl F", 32, 24, akLeft | akBottom},
        {&Label2, "Label2", "Ctrl N", 120, 26, akLeft | akTop},
        {&Label3, "Label3", "Ctrl A", 280, 25, akRight | akBottom},
        {&Label4, "Label4", "Ctrl C", 384, 25, akRight | akBottom},
    };
    for (const Hint& h : hints) {
        TLabel* label = named(new TLabel(this), h.name);
        label->SetCaption(h.text);
        label->setTextColor(clGray);
        // The buttons end at 362 + 25 = 387, so this row, 400 to 413, sits below them and inside
        // the client height of 418.
        Place(label, h.left, 400, h.width, 13, h.anchors);
        *h.label = label;
    }

    // Tab order: the memo, Select All, Copy, Find, Find Next.
    setTabOrder(Memo1, Button1);
    // Qt moves the second control to just after the first, so the pairs have to run from the front
    // of the chain to its end.
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);
    OnShow = [this] { FormShow(); };
    FitMinimumSize();
}
