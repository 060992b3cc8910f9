#include "main.h"

#include "platform/core/Process.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/widgets/Forms.h"
#include "project/ProjectFiles.h"
#include "viewer/ContentScreen.h"
#include "viewer/RoutineForm.h"

#include <optional>
#include <utility>

TForm1* Form1 = nullptr;

TForm1::TForm1() {
    LoadLayout();
    watch_ = new TFileWatch(this);
    watch_->OnSettled = [this] { ListingSettled(); };
    watch_->OnChanged = [this] { ListingChanging(); };
    // An error here is shown, and the window is still created and shown.
    Guard([this] { FormCreate(); });
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::FormCreate() {
    busy_ = false;
    settings_ = std::make_unique<TSimpleIniFile>("");
    const std::string projectPath = ProjectPathFromCommandLine(GetCommandLine());
    projectPath_ = projectPath;
    project_.Discover(projectPath);
    SetCaption(Caption() + ",   Project: " + project_.ProjectName());
}

void TForm1::FormShow() {
    for (TStringGrid* grid : {ModuleStringGrid, StringGrid1}) {
        const ResultTable& rows = grid == ModuleStringGrid ? moduleRows_ : itemRows_;
        for (std::size_t c = 0; c < rows.Columns.size(); ++c)
            grid->SetCell(static_cast<int>(c), 0, std::string(ColumnHeader(rows.Columns[c])));
    }
    Timer1->SetEnabled(true);
}

void TForm1::Timer1Timer() {
    Timer1->SetEnabled(false);
    // Restoring an order writes it back. When that fails, the other order is
    // still restored and the first reload still runs; the failure, the same
    // for both, is shown once.
    std::optional<std::string> failure;
    restoringChoices_ = true; // only a choice the user makes is written
    for (const auto& [section, group] :
         {std::pair{"ModuleOrder", RadioGroup1}, std::pair{"FunctionOrder", RadioGroup2}}) {
        try {
            settings_->LoadControl(section, *group);
            Reversed(*group) = settings_->ReadBool(ReversedOrderSection, section, false);
        } catch (const std::exception& error) {
            if (!failure)
                failure = error.what();
        }
    }
    settings_->LoadControl(WatchSection, *WatchCheckBox);
    restoringChoices_ = false;
    if (failure)
        Application.ShowErrorMessage(*failure);
    RestoreBaseline();
    ReloadButtonClick();
    StartWatch();
}

void TForm1::FormDestroy() {
    settings_.reset();
}

void TForm1::Closing() {
    // Closing the main window ends the program, also with the viewer open.
    if (ContentForm)
        ContentForm->hide();
}

bool TForm1::KeyDown(TKey key, TShiftState shift) {
    if (key != vkF5 || shift != ssNone)
        return false;
    if (ReloadButton->isEnabled())
        ReloadButtonClick();
    return true;
}

void TForm1::UpdateControls() {
    ModuleStringGrid->setEnabled(!busy_);
    StringGrid1->setEnabled(!busy_);
    RadioGroup1->setEnabled(!busy_);
    RadioGroup2->setEnabled(!busy_);
    ReloadButton->setEnabled(!busy_);
    ToClipBoardButton1->setVisible(!busy_ && ModuleStringGrid->RowCount() > 1);
    ToClipBoardButton2->setVisible(!busy_ && StringGrid1->RowCount() > 1);
    Label4->setVisible(!busy_);
    const bool label8Visible = !busy_;
    Label8->setVisible(label8Visible);
    Label9->setVisible(label8Visible);
}

void TForm1::EnableInputs(bool enable) {
    ReloadButton->setEnabled(enable);
    ModuleStringGrid->setEnabled(enable);
    StringGrid1->setEnabled(enable);
}

void TForm1::SetBusy(bool busy) {
    busy_ = busy;
    UpdateControls();
}

void TForm1::ReturnToIdle() {
    if (busy_)
        SetBusy(false);
    Screen.SetCursor(TCursor::crDefault);
    Label1->SetCaption("");
    EnableInputs(true);
    reloading_ = false;
    if (watchPending_) {
        // The listing settled while this reload ran: take it in next.
        watchPending_ = false;
        InvokeLater([this] { ListingSettled(); });
    }
}

void TForm1::Tell(const std::string& message) {
    if (automatic_)
        throw Exception(message);
    Application.MessageBox(message);
}

void TForm1::ReloadButtonClick() {
    reloading_ = true;
    {
        // Whatever ends the reload, the window is usable again; the error
        // itself is shown once, by the caller's guard.
        const OnFailure usable([this] { ReturnToIdle(); });
        ToClipBoardButton1->hide();
        ToClipBoardButton2->hide();
        selectedUnit_.clear();
        Screen.SetCursor(TCursor::crHourGlass);
        EnableInputs(false);
        Label1->SetCaption("Loading Function info...");
        Application.ProcessMessages();

        const Project::Load outcome = project_.LoadListing(TMessagePump(20, 1));
        lastLoad_ = outcome;
        if (outcome != Project::Load::Loaded) {
            Tell(project_.LoadMessage(outcome));
        } else {
            // The one unit every size is shown in comes from the device.
            project_.ReadLog();
            Label9->SetCaption(ShownSizeUnitLabel(project_.DeviceName()));
            ProcessButtonClick();
        }
        ReturnToIdle();
    }
}

void TForm1::ProcessButtonClick() {
    SetBusy(true);
    for (TLabel* label : {Label5, Label6, Label7, Label10})
        label->SetCaption("");
    ModuleStringGrid->SetRowCount(1);
    StringGrid1->SetRowCount(1);
    moduleRows_.Rows.clear();
    itemRows_.Rows.clear();
    ++resultsGeneration_;

    AnalysisHooks hooks;
    hooks.afterRoutines = [this](std::size_t units) {
        Label5->SetCaption(IntToStr(static_cast<std::int64_t>(units)) + " units/modules");
    };
    hooks.afterAttribution = [this](std::size_t items) {
        Label7->SetCaption(IntToStr(static_cast<std::int64_t>(items)) + " routines/constants");
    };
    // The call graph with the reload up to a size, on threads of its own
    // from the start: its first pass beside the analysis, the rest beside
    // RAM and the grids' fill. On a larger listing Calls... and the routine
    // window work it out when asked.
    const bool withCalls = project_.ListLines().Count() <= CallsWithReloadLines;
    if (!project_.Analyze(hooks, TMessagePump(), withCalls ? RunCalls::Analyze : RunCalls::Skip)) {
        SetBusy(false);
        ShowBuildFeedback();
        return;
    }
    // RAM with every build, so that each change report can compare it too.
    // Clock checked at every call: the phases between its line loops are long.
    project_.AnalyzeRam(TMessagePump(20, 1));
    Application.ProcessMessages();
    ShowResults();
    if (withCalls)
        project_.AnalyzeCalls(TMessagePump(20, 1));
    SetBusy(false);
    ShowBuildFeedback();
}
