#include "main.h"

#include "analysis/ListingAnalysis.h"
#include "platform/core/Process.h"
#include "platform/core/SysUtils.h"
#include "platform/widgets/Forms.h"
#include "project/ProjectFiles.h"
#include "viewer/ContentScreen.h"
#include "views/ResultViews.h"

#include <QApplication>
#include <QCloseEvent>
#include <optional>
#include <utility>

TForm1* Form1 = nullptr;
std::unique_ptr<TSimpleIniFile> Settings;
bool Busy = false;
std::string SelectedUnit;

TForm1::TForm1() {
    LoadLayout();
    // An error here is shown, and the window is still created and shown.
    Guard([this] { FormCreate(); });
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::FormCreate() {
    SourceExt.clear();
    Busy = false;
    Settings = std::make_unique<TSimpleIniFile>("");
    ListLines = std::make_unique<TStringList>();
    DiscoverProject();
}

void TForm1::DiscoverProject() {
    const std::string projectPath = ProjectPathFromCommandLine(GetCommandLine());
    ListFileName = projectPath;
    DeviceName.clear();
    SourceExt.clear();
    if (!projectPath.empty()) {
        ReadProjectFile(projectPath, DeviceName, SourceExt);
        ListFileName = ChangeFileExt(projectPath, ".lst");
    }
    SetCaption(Caption() + ",   Project: " + ProjectNameOf(ListFileName));
}

void TForm1::FormShow() {
    WriteHeaderRow(ModuleStringGrid->Data(), ModuleGridHeaders);
    WriteHeaderRow(StringGrid1->Data(), ItemGridHeaders);
    Timer1->SetEnabled(true);
}

void TForm1::Timer1Timer() {
    Timer1->SetEnabled(false);
    // Restoring an order writes it back. When that fails, the other order is
    // still restored and the first reload still runs; the failure, the same
    // for both, is shown once.
    std::optional<std::string> failure;
    for (const auto& [section, group] :
         {std::pair{"ModuleOrder", RadioGroup1}, std::pair{"FunctionOrder", RadioGroup2}}) {
        try {
            Settings->LoadControl(section, *group);
        } catch (const std::exception& error) {
            if (!failure)
                failure = error.what();
        }
    }
    if (failure)
        Application.ShowErrorMessage(*failure);
    ReloadButtonClick();
}

void TForm1::FormDestroy() {
    ListLines.reset();
    Settings.reset();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, also with the viewer open.
    if (ContentForm)
        ContentForm->hide();
    event->accept();
}

void TForm1::UpdateControls() {
    ModuleStringGrid->setEnabled(!Busy);
    StringGrid1->setEnabled(!Busy);
    RadioGroup1->setEnabled(!Busy);
    RadioGroup2->setEnabled(!Busy);
    ReloadButton->setEnabled(!Busy);
    ToClipBoardButton1->setVisible(!Busy && ModuleStringGrid->RowCount() > 1);
    ToClipBoardButton2->setVisible(!Busy && StringGrid1->RowCount() > 1);
    Label4->setVisible(!Busy);
    const bool label8Visible = !Busy;
    Label8->setVisible(label8Visible);
    Label9->setVisible(label8Visible);
}

void TForm1::EnableInputs(bool enable) {
    ReloadButton->setEnabled(enable);
    ModuleStringGrid->setEnabled(enable);
    StringGrid1->setEnabled(enable);
}

void TForm1::ReturnToIdle() {
    if (Busy) {
        Busy = false;
        UpdateControls();
    }
    Screen.SetCursor(TCursor::crDefault);
    Label1->SetCaption("");
    EnableInputs(true);
}

void TForm1::ReloadButtonClick() {
    try {
        ToClipBoardButton1->hide();
        ToClipBoardButton2->hide();
        SelectedUnit.clear();
        Screen.SetCursor(TCursor::crHourGlass);
        EnableInputs(false);
        Label1->SetCaption("Loading Function info...");
        Application.ProcessMessages();

        if (ListFileName.empty() || !PathExists(ListFileName)) {
            Application.MessageBox("Listfile \"" + ListFileName + "\" does not exist.");
        } else if (!LoadListing(ListFileName, *ListLines, TMessagePump(20, 1))) {
            Application.MessageBox("Listfile \"" + ListFileName + "\" could not be opened.");
        } else {
            if (auto unit = ReadLogSizeUnit(ChangeFileExt(ListFileName, ".log")))
                Label9->SetCaption(*unit);
            ProcessButtonClick();
        }
        ReturnToIdle();
    } catch (...) {
        // Whatever ended the reload, the window is usable again; the error
        // itself is shown once, by the caller's guard.
        ReturnToIdle();
        throw;
    }
}

void TForm1::ProcessButtonClick() {
    Busy = true;
    UpdateControls();
    for (TLabel* label : {Label5, Label6, Label7, Label10})
        label->SetCaption("");
    ModuleStringGrid->SetRowCount(1);
    StringGrid1->SetRowCount(1);
    Items.clear();
    TotalSize = 0;
    Modules.clear();

    TListingAnalyzer analyzer(*ListLines, DeviceName, SourceExt, Items, Modules, TotalSize,
                              TMessagePump());
    AnalysisHooks hooks;
    hooks.afterRoutines = [this](std::size_t units) {
        Label5->SetCaption(IntToStr(static_cast<std::int64_t>(units)) + " units/modules");
    };
    hooks.afterAttribution = [this](std::size_t items) {
        Label7->SetCaption(IntToStr(static_cast<std::int64_t>(items)) + " routines/constants");
    };
    if (!analyzer.Run(hooks)) {
        Busy = false;
        UpdateControls();
        return;
    }
    ShowResults();
}

int RunZelmora(int argc, char** argv) {
    InitProcess(argc, argv);
    InitSimpleIniFile(); // before any window exists
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    Application.SetTitle("Zelmora");
    int result = 0;
    {
        TForm1 form;
        Form1 = &form;
        TContentForm viewer;
        ContentForm = &viewer;
        form.show();
        result = app.exec();
        ContentForm = nullptr;
    }
    Form1 = nullptr;
    return result;
}
