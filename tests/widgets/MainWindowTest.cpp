/*
 * Follows the main window from its creation through the first reload, which a timer starts, to
 * reloads by button, and checks controls, messages and the settings file on the way. Create builds
 * the window without showing it, while after Start the first reload is over. Tests that delete or
 * replace project files do so in a scratch copy, so the sample project stays as it is for the
 * others.
 */
#include "platform/core/SysUtils.h"
#include "platform/widgets/qt/QtNative.h"
#include "testkit/MainWindowFixture.h"

#include <sys/stat.h>

namespace {
// When the file was last replaced or changed (inode numbers are reused).
std::pair<long, long> changeTimeOf(const std::string& path) {
    struct stat st {};
    // A missing file gives {0, 0}, so a file that appears or vanishes between two calls also shows
    // up as a change.
    if (::stat(path.c_str(), &st) != 0)
        return {0, 0};
    // The status change time moves when the content is written and when another file takes the
    // name, and it cannot be set back the way a modification time can.
    return {st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

// The control among controls that a widget of the focus chain belongs to.
QWidget* owningControl(QWidget* w, const std::vector<QWidget*>& controls) {
    // The walk starts at the widget itself, so a listed control finds itself and a child, such as
    // a button inside a group, finds the control around it. Past the topmost parent w is null and
    // the search ends without an owner.
    for (; w; w = w->parentWidget())
        if (std::find(controls.begin(), controls.end(), w) != controls.end())
            return w;
    return nullptr;
}
} // namespace

TEST_F(MainWindowTest, ControlsStartAsDesigned) {
    Create(SampleProject());
    TForm1& f = *form;
    EXPECT_EQ(f.Caption(), "Zelmora(v5.2),   Project: Conveyor");
    EXPECT_EQ(f.size(), (TSize{1052, 499}));
    // The listing path is the project path with its extension replaced by .lst.
    EXPECT_EQ(f.Model().ListFileName(), ChangeFileExt(SampleProject(), ".lst"));
    EXPECT_EQ(f.Model().DeviceName(), "P33FJ32MC202");
    EXPECT_EQ(f.Model().SourceExt(), ".c");
    EXPECT_FALSE(f.Busy());
    ASSERT_TRUE(f.Settings());
    EXPECT_EQ(f.Settings()->FileName(), DefaultIniFileName);
    // Creating the window settles the file names but does not load the listing. The lines arrive
    // with the first reload.
    EXPECT_EQ(f.Model().ListLines().Count(), 0);

    EXPECT_EQ(f.ModuleStringGrid->geometry(), TRect(8, 24, 345, 306));
    EXPECT_EQ(f.StringGrid1->geometry(), TRect(360, 24, 670, 306));
    EXPECT_EQ(f.ModuleStringGrid->RowCount(), 1);
    EXPECT_EQ(f.ModuleStringGrid->FixedRows(), 0);
    EXPECT_EQ(f.ModuleStringGrid->ColCount(), 2);
    EXPECT_EQ(f.StringGrid1->RowCount(), 2);
    EXPECT_EQ(f.StringGrid1->FixedRows(), 1);
    EXPECT_EQ(f.StringGrid1->ColCount(), 5);
    const int itemWidths[] = {284, 75, 49, 184, 51};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(f.StringGrid1->ColWidth(c), itemWidths[c]);
    EXPECT_EQ(f.ModuleStringGrid->ColWidth(0), 271);
    EXPECT_EQ(f.ModuleStringGrid->ColWidth(1), 67);
    EXPECT_EQ(f.ModuleStringGrid->RowHeight(), 15);

    EXPECT_EQ(f.RadioGroup1->title(), " Order by ");
    EXPECT_EQ(f.RadioGroup1->ItemCount(), 2);
    EXPECT_EQ(f.RadioGroup1->Button(1)->text(), "Size");
    EXPECT_EQ(f.RadioGroup2->ItemCount(), 5);
    EXPECT_EQ(f.RadioGroup2->Button(4)->text(), "Type");
    EXPECT_EQ(f.RadioGroup1->ItemIndex(), 0);
    EXPECT_EQ(f.RadioGroup2->ItemIndex(), 0);

    EXPECT_FALSE(f.ReloadButton->isEnabled());
    EXPECT_EQ(f.ReloadButton->text(), "Reload");
    EXPECT_TRUE(f.ProcessButton->isHidden());
    EXPECT_TRUE(f.ToClipBoardButton1->isHidden());
    EXPECT_TRUE(f.ToClipBoardButton2->isHidden());
    EXPECT_EQ(f.ToClipBoardButton1->height(), 17);
    EXPECT_EQ(f.ToClipBoardButton2->text(), "To ClipBoard");
    // The timer that starts the first reload is set up but not running. It is show() that switches
    // it on.
    EXPECT_FALSE(f.Timer1->Enabled());
    EXPECT_EQ(f.Timer1->Interval(), 100);

    EXPECT_EQ(f.Label1->Caption(), "");
    EXPECT_EQ(f.Label1->width(), 297);
    EXPECT_EQ(f.Label2->Caption(), "Unit");
    EXPECT_EQ(f.Label3->Caption(), "Function, Procedure or Constant");
    EXPECT_EQ(f.Label4->Caption(), "Total Size: ");
    EXPECT_TRUE(f.Label4->isHidden());
    EXPECT_EQ(f.Label8->Caption(), "All sizes in: ");
    for (TLabel* empty : {f.Label5, f.Label6, f.Label7, f.Label9, f.Label10})
        EXPECT_EQ(empty->Caption(), "") << empty->Name();
    EXPECT_EQ(f.Label5->font().Family, "MS Sans Serif");
    EXPECT_EQ(f.Label5->font().PixelHeight, 11);
    EXPECT_EQ(f.Label2->font().PixelHeight, 13);
    EXPECT_EQ(f.Label3->font().PixelHeight, 13);
    for (TControl* named :
         std::initializer_list<TControl*>{f.ModuleStringGrid, f.Label10, f.ReloadButton})
        EXPECT_FALSE(named->objectName().empty());
    EXPECT_EQ(f.StringGrid1->objectName(), "StringGrid1");
}

TEST_F(MainWindowTest, FocusOrderAndAnchors) {
    Create(SampleProject());
    TForm1& f = *form;
    f.show();
    f.ToClipBoardButton1->show();
    f.ToClipBoardButton2->show();
    f.ReloadButton->setEnabled(true);
    std::vector<QWidget*> expected;
    for (TControl* control : std::initializer_list<TControl*>{
             f.ReloadButton, f.StringGrid1, f.RadioGroup1, f.RadioGroup2, f.ModuleStringGrid,
             f.ToClipBoardButton1, f.ToClipBoardButton2})
        expected.push_back(NativeWidget(*control));
    std::vector<QWidget*> order;
    QWidget* w = expected.front();
    // The focus chain is a ring, so the walk may begin at the first expected control. It ends when
    // seven owners are found. If one can't be reached, the limit of 1000 steps ends it, and the
    // comparison below fails instead of the test hanging.
    for (int guard = 0; guard < 1000 && order.size() < 7; ++guard, w = w->nextInFocusChain()) {
        QWidget* owner = owningControl(w, expected);
        // One control can hold several widgets that take the Tab key, so an owner is entered only
        // once, at its first such widget. Widgets outside the expected controls are passed over.
        if (owner && (w->focusPolicy() & Qt::TabFocus) &&
            std::find(order.begin(), order.end(), owner) == order.end())
            order.push_back(owner);
    }
    EXPECT_EQ(order, expected);

    // Both places are taken before the resize, because the checks below expect them shifted by the
    // growth.
    const TRect reload = f.ReloadButton->geometry();
    const TRect button2 = f.ToClipBoardButton2->geometry();
    // The window grows from 1052 by 499, that is by 100 across and 50 down. The module grid
    // stretches only downwards (306 to 356), the item grid also to the right (670 to 770). The
    // buttons keep their size: Reload moves down by 50, and the second clipboard button moves by
    // 100 and 50.
    f.resize(1152, 549);
    EXPECT_EQ(f.ModuleStringGrid->geometry(), TRect(8, 24, 345, 356));
    EXPECT_EQ(f.StringGrid1->geometry(), TRect(360, 24, 770, 356));
    EXPECT_EQ(f.ReloadButton->geometry(), reload.translated(0, 50));
    EXPECT_EQ(f.ToClipBoardButton2->geometry(), button2.translated(100, 50));
}

TEST_F(MainWindowTest, FirstReloadRunsByItselfAfterTheWindowIsShown) {
    Create(SampleProject());
    form->show();
    // Directly after show() the timer is running but the load has not begun, so Reload is still
    // off while the grid headings are already in place.
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_FALSE(form->ReloadButton->isEnabled());
    // Cell takes the column first: this is column 1 of the heading row 0.
    EXPECT_EQ(form->ModuleStringGrid->Cell(1, 0), "Size");
    EXPECT_EQ(form->StringGrid1->Cell(3, 0), "Unit");
    // Reload becoming enabled is the sign that the load has ended, so the results below may be
    // read only after this wait.
    ASSERT_TRUE(WaitUntil([&] { return form->ReloadButton->isEnabled(); }));
    EXPECT_FALSE(form->Timer1->Enabled()) << "one shot";
    EXPECT_EQ(form->Label9->Caption(), "BYTES");
    EXPECT_EQ(form->Model().ListLines().Count(), 132);
    EXPECT_EQ(form->Label1->Caption(), "");
    EXPECT_EQ(Screen.Cursor(), TCursor::crDefault);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_TRUE(form->ProcessButton->isHidden());
    EXPECT_FALSE(EntryExists(DefaultIniFileName)) << "no stored choice, so nothing is written";
}

TEST_F(MainWindowTest, NoArgumentReportsTheEmptyListingPathDuringTheReload) {
    Create("");
    EXPECT_EQ(form->Caption(), "Zelmora(v5.2),   Project: ");
    EXPECT_EQ(form->Model().ListFileName(), "");
    struct During {
        TCursor cursor;
        std::string status;
        // The fields grids and buttons each join two controls with "or", so a false value proves
        // that both are off.
        bool reload, grids, radios, buttons;
    } during{};
    // The hook runs while the box is up, in the middle of the load. The state has to be copied
    // here, because cursor, status text and buttons are back to idle once the load ends.
    dialogs->onMessage = [&](const ShownMessage&) {
        during = {Screen.Cursor(),
                  form->Label1->Caption(),
                  form->ReloadButton->isEnabled(),
                  form->ModuleStringGrid->isEnabled() || form->StringGrid1->isEnabled(),
                  form->RadioGroup1->isEnabled(),
                  form->ToClipBoardButton1->isVisible() || form->ToClipBoardButton2->isVisible()};
    };
    form->show();
    ASSERT_TRUE(WaitUntil([&] { return !dialogs->messages.empty(); }));
    EXPECT_EQ(dialogs->messages[0].text, "Listfile \"\" does not exist.");
    EXPECT_EQ(dialogs->messages[0].caption, "Zelmora");
    EXPECT_EQ(during.cursor, TCursor::crHourGlass);
    EXPECT_EQ(during.status, "Loading Function info...");
    EXPECT_FALSE(during.reload);
    EXPECT_FALSE(during.grids);
    EXPECT_TRUE(during.radios) << "the load itself does not touch the radio groups";
    EXPECT_FALSE(during.buttons);

    // The message comes from within the load, so waiting for it is not enough. The idle state can
    // be checked only after this second wait.
    ASSERT_TRUE(WaitUntil([&] { return form->ReloadButton->isEnabled(); }));
    EXPECT_EQ(Screen.Cursor(), TCursor::crDefault);
    EXPECT_EQ(form->Label1->Caption(), "");
    // A reload by button is complete when Click returns, so its message is checked without a wait,
    // unlike that of the first reload.
    driver::Click(*form->ReloadButton);
    ASSERT_EQ(dialogs->messages.size(), 2u) << "every reload says it again";
    EXPECT_EQ(dialogs->messages[1].text, "Listfile \"\" does not exist.");
}

TEST_F(MainWindowTest, MissingProjectFileShowsFileNotFoundAndKeepsThePath) {
    ScratchDir dir;
    const std::string project = dir.File("Gone.mcppi");
    Start(project);
    // Two separate steps report here: first opening the project fails, then the reload that still
    // follows finds no listing.
    ASSERT_EQ(dialogs->messages.size(), 2u);
    EXPECT_EQ(dialogs->messages[0].text, "File not found.");
    EXPECT_EQ(dialogs->messages[0].icon, TMsgIcon::Error);
    EXPECT_EQ(form->Caption(), "Zelmora(v5.2)");
    // The extension is swapped only for a project that could be read. Here the name stays the
    // .mcppi path itself, and the second message therefore names that file.
    EXPECT_EQ(form->Model().ListFileName(), project);
    EXPECT_EQ(dialogs->messages[1].text, "Listfile \"" + project + "\" does not exist.");
}

TEST_F(MainWindowTest, UnreadableListingCouldNotBeOpened) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    ::unlink(dir.File("Conveyor.lst").c_str());
    // A folder under the listing's name does exist but cannot be read as a file, which leads to
    // the second kind of message. The copied listing has to be unlinked first, since mkdir fails
    // on a name that is taken.
    ASSERT_EQ(::mkdir(dir.File("Conveyor.lst").c_str(), 0755), 0);
    Start(project);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text,
              "Listfile \"" + dir.File("Conveyor.lst") + "\" could not be opened.");
    EXPECT_EQ(form->Label9->Caption(), "") << "the log is not read after a failed load";
}

// The unit every size is shown in comes from the device, whatever the log
// calls its figures, and stays without a log.
TEST_F(MainWindowTest, SizeUnitIsTheDevicesWhateverTheLogSays) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    Start(project);
    EXPECT_EQ(form->Label9->Caption(), "BYTES");
    WriteFile(dir.File("Conveyor.log"), "USED ROM (program words)\n");
    driver::Click(*form->ReloadButton);
    EXPECT_EQ(form->Label9->Caption(), "BYTES");
    ::unlink(dir.File("Conveyor.log").c_str());
    driver::Click(*form->ReloadButton);
    EXPECT_EQ(form->Label9->Caption(), "BYTES");
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(MainWindowTest, VanishedListingHidesTheReportButtons) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    Start(project);
    // Both buttons are shown by hand, so finding them hidden later proves that the failed reload
    // hid them.
    form->ToClipBoardButton1->show();
    form->ToClipBoardButton2->show();
    const int lines = form->Model().ListLines().Count();
    ::unlink(dir.File("Conveyor.lst").c_str());
    driver::Click(*form->ReloadButton);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text,
              "Listfile \"" + dir.File("Conveyor.lst") + "\" does not exist.");
    EXPECT_TRUE(form->ToClipBoardButton1->isHidden());
    EXPECT_TRUE(form->ToClipBoardButton2->isHidden());
    EXPECT_EQ(form->Model().ListLines().Count(), lines) << "the earlier lines stay";
    EXPECT_EQ(form->SelectedUnit(), "");
}

TEST_F(MainWindowTest, ErrorDuringTheReloadReturnsToIdleAndIsShownOnce) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    // The listing itself is intact, so the load gets as far as the log. Its single line of more
    // than 70000 characters then ends the load with a range check error.
    WriteFile(dir.File("Conveyor.log"), std::string(70000, ' ') + "USED ROM (bytes)\n");
    Start(project);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text, "Range check error.");
    EXPECT_EQ(dialogs->messages[0].icon, TMsgIcon::Error);
    // Cursor, status text, busy state and inputs were all switched for the load. They have to be
    // put back when an exception ends it too, or the window would stay locked after the box is
    // closed.
    EXPECT_EQ(Screen.Cursor(), TCursor::crDefault);
    EXPECT_EQ(form->Label1->Caption(), "");
    EXPECT_FALSE(form->Busy());
    EXPECT_TRUE(form->ReloadButton->isEnabled());
    EXPECT_TRUE(form->ModuleStringGrid->isEnabled());
    EXPECT_TRUE(form->StringGrid1->isEnabled());
    EXPECT_TRUE(form->RadioGroup1->isEnabled());
}

TEST_F(MainWindowTest, StoredOrderIsRestoredBeforeTheFirstReload) {
    const struct {
        std::string stored;
        int module, function;
    } cases[] = {
        {"[ModuleOrder]\nIndex=1\n[FunctionOrder]\nIndex=3\n", 1, 3},
        {"[ModuleOrder]\nIndex=0\n[FunctionOrder]\nIndex=0\n", 0, 0},
        {"[ModuleOrder]\nIndex=-3\n", 0, 0},
    };
    for (const auto& c : cases) {
        WriteFile(DefaultIniFileName, c.stored);
        // Taken after the test's own write and before the window starts, so any later change comes
        // from the program. In a radio group a restored 1 is a change from 0 and runs OnClick, so
        // the first case would catch a handler that stores during the restore.
        const auto before = changeTimeOf(DefaultIniFileName);
        Start(SampleProject());
        EXPECT_EQ(form->RadioGroup1->ItemIndex(), c.module) << c.stored;
        EXPECT_EQ(form->RadioGroup2->ItemIndex(), c.function) << c.stored;
        // Only a choice the user makes is written.
        EXPECT_EQ(changeTimeOf(DefaultIniFileName), before) << c.stored;
        // The stored text uses bare line feeds while SaveControl writes CR LF, so even saving the
        // same values again would show here.
        EXPECT_EQ(ReadFile(DefaultIniFileName), c.stored);
        // Called by hand to close this window before the next case starts one. The test framework
        // calls it once more after the body, so TearDown has to bear a second call.
        TearDown();
    }
}

TEST_F(MainWindowTest, BusyRulesSwitchTheControls) {
    Start(SampleProject());
    TForm1& f = *form;
    // Busy switches off all five inputs, the radio groups included, and hides the size labels and
    // the copy button.
    f.SetBusy(true);
    for (TControl* input : std::initializer_list<TControl*>{
             f.ModuleStringGrid, f.StringGrid1, f.RadioGroup1, f.RadioGroup2, f.ReloadButton})
        EXPECT_FALSE(input->isEnabled()) << input->objectName();
    EXPECT_TRUE(f.Label4->isHidden());
    EXPECT_TRUE(f.Label8->isHidden());
    EXPECT_TRUE(f.Label9->isHidden());
    EXPECT_TRUE(f.ToClipBoardButton2->isHidden());
    f.SetBusy(false);
    // The row counts are set by hand to give each grid a different state: the module grid has rows
    // to copy, the item grid is left with its heading alone. UpdateControls then applies the rules
    // to these counts, so the two copy buttons must come out differently.
    f.ModuleStringGrid->SetRowCount(3);
    f.StringGrid1->SetRowCount(1);
    f.UpdateControls();
    EXPECT_TRUE(f.RadioGroup2->isEnabled());
    EXPECT_FALSE(f.Label9->isHidden());
    EXPECT_FALSE(f.ToClipBoardButton1->isHidden());
    EXPECT_TRUE(f.ToClipBoardButton2->isHidden()) << "the item grid has no data rows";

    // This is the narrower switch: Reload and the item grid go off while the radio groups stay
    // usable, the same picture as in the middle of a load. SetBusy(true) above turns the radio
    // groups off as well.
    f.EnableInputs(false);
    EXPECT_FALSE(f.ReloadButton->isEnabled());
    EXPECT_FALSE(f.StringGrid1->isEnabled());
    EXPECT_TRUE(f.RadioGroup1->isEnabled()) << "EnableInputs touches nothing else";
    EXPECT_TRUE(f.ProcessButton->isHidden());
}
