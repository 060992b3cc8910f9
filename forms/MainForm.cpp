// Layout of the main window: every control with its caption, starting state,
// place, size, font, anchors and the keyboard focus order.

#include "platform/widgets/Forms.h"
#include "shell/main.h"

namespace {
template <class T> T* named(T* control, const char* name) {
    control->setObjectName(name);
    return control;
}
} // namespace

// Controls are created first, here and in LoadBuildFeedbackLayout; the focus chain and the column
// rules follow because they use the members assigned on the way.
void TForm1::LoadLayout() {
    setObjectName("Form1");
    SetCaption("Zelmora(v5.2)");
    setFont(MakeFont("MS Sans Serif", 11));
    resize(1052, 499);
    CenterOnScreen();

    Label2 = named(new TLabel(this), "Label2");
    Label2->setFont(MakeFont("MS Sans Serif", 13));
    Label2->SetCaption("Unit");
    // The width is read back once font and caption are set, so a change of either belongs above
    // this line.
    Place(Label2, 8, 6, Label2->width(), 16);

    Label3 = named(new TLabel(this), "Label3");
    Label3->setFont(MakeFont("MS Sans Serif", 13));
    Label3->SetCaption("Function, Procedure or Constant");
    Place(Label3, 360, 6, Label3->width(), 16);

    ModuleStringGrid = named(new TStringGrid(2, 1, this), "ModuleStringGrid");
    ModuleStringGrid->SetColWidths({271, 67});
    ModuleStringGrid->SetRowHeight(15);
    ModuleStringGrid->OnClick = [this] { ModuleStringGridClick(); };
    // No right anchor: added width goes to StringGrid1, which starts 7 pixels past this grid's
    // edge at 8 + 345 = 353.
    Place(ModuleStringGrid, 8, 24, 345, 306, akLeft | akTop | akBottom);

    StringGrid1 = named(new TStringGrid(5, 2, this), "StringGrid1");
    StringGrid1->SetFixedRows(1);
    StringGrid1->SetColWidths({284, 75, 49, 184, 51});
    StringGrid1->SetRowHeight(15);
    Place(StringGrid1, 360, 24, 670, 306, akLeft | akTop | akRight | akBottom);

    ToClipBoardButton1 = named(new TButton(this), "ToClipBoardButton1");
    ToClipBoardButton1->setText("To ClipBoard");
    ToClipBoardButton1->OnClick = [this] { ToClipBoardButton1Click(); };
    ToClipBoardButton1->hide();
    // The right edge is flush with the grid above, 273 + 80 = 353; the other clipboard button does
    // the same at 950 + 80 = 1030.
    Place(ToClipBoardButton1, 273, 333, 80, 17, akLeft | akBottom);

    ToClipBoardButton2 = named(new TButton(this), "ToClipBoardButton2");
    ToClipBoardButton2->setText("To ClipBoard");
    ToClipBoardButton2->OnClick = [this] { ToClipBoardButton2Click(); };
    ToClipBoardButton2->hide();
    Place(ToClipBoardButton2, 950, 333, 80, 17, akRight | akBottom);

    RadioGroup1 = named(new TRadioGroup(this), "RadioGroup1");
    RadioGroup1->setTitle(" Order by ");
    RadioGroup1->SetItems({"Name", "Size"});
    // Set before OnClick is assigned, so choosing the starting item does not run RadioGroup1Click
    // during the layout.
    RadioGroup1->SetItemIndex(0);
    RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
    Place(RadioGroup1, 8, 352, 129, 66, akLeft | akBottom);

    Label5 = named(new TLabel(this), "Label5");
    Place(Label5, 150, 358, 120, 13, akLeft | akBottom);
    Label4 = named(new TLabel(this), "Label4");
    Label4->SetCaption("Total Size: ");
    Label4->hide();
    Place(Label4, 150, 378, Label4->width(), 13, akLeft | akBottom);
    Label10 = named(new TLabel(this), "Label10");
    // Shares Label4's row, 218 - 150 = 68 pixels further in, which is the room that caption has;
    // Label8 and Label9 use the same two columns.
    Place(Label10, 218, 378, 60, 13, akLeft | akBottom);
    Label8 = named(new TLabel(this), "Label8");
    Label8->SetCaption("All sizes in: ");
    Place(Label8, 150, 398, Label8->width(), 13, akLeft | akBottom);
    Label9 = named(new TLabel(this), "Label9");
    Place(Label9, 218, 398, 120, 13, akLeft | akBottom);

    RadioGroup2 = named(new TRadioGroup(this), "RadioGroup2");
    RadioGroup2->setTitle(" Order by ");
    RadioGroup2->SetItems({"Name", "Address", "Size", "Unit", "Type"});
    // Five items in three columns need two rows, so the group gets by with the height of 66 that
    // RadioGroup1 has for its two items.
    RadioGroup2->SetColumns(3);
    RadioGroup2->SetItemIndex(0);
    RadioGroup2->OnClick = [this] { RadioGroup2Click(); };
    Place(RadioGroup2, 360, 352, 257, 66, akLeft | akBottom);

    Label6 = named(new TLabel(this), "Label6");
    Place(Label6, 632, 358, 160, 13, akLeft | akBottom);
    Label7 = named(new TLabel(this), "Label7");
    Place(Label7, 632, 378, 160, 13, akLeft | akBottom);

    ReloadButton = named(new TButton(this), "ReloadButton");
    ReloadButton->setText("Reload");
    ReloadButton->setEnabled(false);
    ReloadButton->OnClick = [this] { ReloadButtonClick(); };
    Place(ReloadButton, 8, 440, 75, 25, akLeft | akBottom);

    // The analysis' own button: it exists but is never shown nor clickable.
    ProcessButton = named(new TButton(this), "ProcessButton");
    ProcessButton->setText("Process");
    ProcessButton->hide();
    ProcessButton->setEnabled(false);
    Place(ProcessButton, 96, 440, 75, 25, akLeft | akBottom);

    Label1 = named(new TLabel(this), "Label1");
    Label1->setTextColor(clBlue);
    Label1->setFixedWidth(297);
    Place(Label1, 560, 446, 297, 13, akLeft | akBottom);

    // Has to run before the focus chain is built, which takes the five buttons and WatchCheckBox
    // from the members assigned there.
    LoadBuildFeedbackLayout();

    Timer1 = new TTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->SetInterval(100);
    // Off until other code enables it, so laying out the window does not start Timer1Timer.
    Timer1->SetEnabled(false);
    Timer1->OnTimer = [this] { Timer1Timer(); };
    OnShow = [this] { FormShow(); };

    // Labels take no focus; the focus order runs over the inputs, through
    // every button of a radio group.
    std::vector<TControl*> chain = {ReloadButton, StringGrid1};
    // Reads the groups' buttons, so SetItems must have run by now: 2 + 5 items add seven entries.
    for (TRadioGroup* group : {RadioGroup1, RadioGroup2})
        for (int i = 0; i < group->ItemCount(); ++i)
            chain.push_back(group->Button(i));
    // Hidden and disabled controls may stand in the chain, since Qt passes over them while
    // tabbing; their position counts once they can be used.
    chain.insert(chain.end(), {ModuleStringGrid, ToClipBoardButton1, ToClipBoardButton2});
    // The later controls follow the classic ones.
    chain.insert(chain.end(), {TreemapButton, ChangesButton, CompareButton, RamButton, CallsButton,
                               WatchCheckBox});
    // Links neighbours from front to back: 18 controls give 17 calls. Comparing i + 1 with the
    // size, rather than i with size - 1, keeps an empty chain from wrapping the unsigned size
    // around.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain[i], chain[i + 1]);

    // Sizes and addresses read as numbers.
    ModuleStringGrid->SetColumnAlignment(1, TAlignment::Right);
    for (int column : {1, 2})
        StringGrid1->SetColumnAlignment(column, TAlignment::Right);
    // The names give way, so no number is cut by a scroll bar or a narrow
    // window, and a wide window widens the names.
    ModuleStringGrid->SetFlexibleColumns({0});
    StringGrid1->SetFlexibleColumns({0, 3});
    // Each grid passes the radio group that orders it, so one HeaderClick serves both grids.
    ModuleStringGrid->OnHeaderClick = [this](int column) { HeaderClick(*RadioGroup1, column); };
    StringGrid1->OnHeaderClick = [this](int column) { HeaderClick(*RadioGroup2, column); };
    StringGrid1->OnDblClick = [this] { StringGrid1DblClick(); };

    FitMinimumSize();
}

// The band below the grids: how full the device is, the totals, what changed,
// and the buttons and the watch that go with them.
void TForm1::LoadBuildFeedbackLayout() {
    const int bottomLeft = akLeft | akBottom;
    FillLabel = named(new TLabel(this), "FillLabel");
    FillLabel->hide();
    Place(FillLabel, 8, 423, 220, 13, bottomLeft);
    FillBar = named(new TProgressBar(this), "FillBar");
    FillBar->hide();
    Place(FillBar, 232, 426, 115, 8, bottomLeft, FillLabel); // gives way to a long caption

    RamFillLabel = named(new TLabel(this), "RamFillLabel");
    RamFillLabel->hide();
    Place(RamFillLabel, 360, 423, 220, 13, bottomLeft);
    RamFillBar = named(new TProgressBar(this), "RamFillBar");
    RamFillBar->hide();
    Place(RamFillBar, 584, 426, 115, 8, bottomLeft, RamFillLabel);

    WatchCheckBox = named(new TCheckBox(this), "WatchCheckBox");
    WatchCheckBox->setText("Reload after each build");
    WatchCheckBox->OnClick = [this] { WatchCheckBoxClick(); };
    Place(WatchCheckBox, 706, 421, 160, 17, bottomLeft);

    // A row names the member to fill and the handler as a pointer to member function, so one loop
    // creates and connects the buttons.
    struct Button {
        TButton** button;
        const char* name;
        const char* text;
        int left, width;
        void (TForm1::*click)();
    };
    // The places are fixed numbers with 4 pixels between buttons, such as 176 + 70 = 246 and then
    // 250, so widening one means moving those after it; the last ends at 552, before Label1 at
    // 560.
    const Button buttons[] = {
        {&TreemapButton, "TreemapButton", "Treemap", 176, 70, &TForm1::TreemapButtonClick},
        {&ChangesButton, "ChangesButton", "Changes", 250, 70, &TForm1::ChangesButtonClick},
        {&CompareButton, "CompareButton", "Compare with...", 324, 100, &TForm1::CompareButtonClick},
        {&RamButton, "RamButton", "RAM...", 428, 60, &TForm1::RamButtonClick},
        {&CallsButton, "CallsButton", "Calls...", 492, 60, &TForm1::CallsButtonClick},
    };
    for (const Button& b : buttons) {
        TButton* button = named(new TButton(this), b.name);
        button->setText(b.text);
        // Copies the member pointer into the handler: b refers to the local table, which is gone
        // by the time a click arrives.
        button->OnClick = [this, click = b.click] { (this->*click)(); };
        button->setEnabled(false);
        Place(button, b.left, 440, b.width, 25, bottomLeft);
        *b.button = button;
    }

    StackLabel = named(new TLabel(this), "StackLabel");
    StackLabel->setFixedWidth(300);
    Place(StackLabel, 632, 398, 300, 13, bottomLeft);

    TotalsLabel = named(new TLabel(this), "TotalsLabel");
    TotalsLabel->setFixedWidth(850);
    Place(TotalsLabel, 8, 468, 850, 13, bottomLeft);
    ChangeLabel = named(new TLabel(this), "ChangeLabel");
    ChangeLabel->setFixedWidth(850);
    // The lowest row ends at 483 + 13 = 496, three pixels inside the height of 499 set in
    // LoadLayout.
    Place(ChangeLabel, 8, 483, 850, 13, bottomLeft);
}
