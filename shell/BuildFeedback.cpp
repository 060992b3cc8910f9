// The main window beyond its classic controls: how full the device is, totals
// that add up, what changed since another build, the treemap, RAM, and a
// reload after each build. Everything shown comes from the core's texts.

#include "platform/core/SysUtils.h"
#include "platform/widgets/Forms.h"
#include "shell/main.h"
#include "viewer/ContentScreen.h"
#include "viewer/RoutineForm.h"
#include "viewer/TreemapForm.h"
#include "views/CallReport.h"
#include "views/RamReport.h"
#include "views/ReportFormats.h"
#include "views/Summaries.h"
#include "views/TreemapModel.h"

#include <sstream>

namespace {
// A device this full shows its bar in the warning colour.
constexpr double warningPercent = 90.0;

// The report tool's text as the window shows text: Windows-1252 bytes.
const ReportOptions windowText{ReportFormat::Text, TextEncoding::Windows1252, {}};

// The chosen baseline's path, in a section of its own.
constexpr const char* baselineSection = "Baseline";
constexpr const char* baselineKey = "Path";

void showFill(TLabel& label, TProgressBar& bar, const std::optional<std::string>& text,
              const std::optional<double>& percent) {
    label.setVisible(text.has_value());
    if (text)
        label.SetCaption(*text);
    bar.setVisible(percent.has_value());
    if (percent) {
        bar.SetFraction(*percent / 100.0);
        bar.SetWarning(*percent >= warningPercent);
    }
}
} // namespace

const ProjectResult* TForm1::Baseline() const {
    if (chosenBaseline_)
        return &*chosenBaseline_;
    return project_.Previous() ? &*project_.Previous() : nullptr;
}

void TForm1::ShowBuildFeedback() {
    const ProjectResult& now = project_.Current();
    showFill(*FillLabel, *FillBar, FillText(now), FillPercent(now));
    showFill(*RamFillLabel, *RamFillBar, RamFillText(now), RamFillPercent(now));
    RamButton->setEnabled(now.Analysis.HasRoutines || now.LogRamFigure);
    TotalsLabel->SetCaption(now.Analysis.HasRoutines ? TotalsText(now) : "");

    watchProblem_.clear();
    ChangeLabel->setStyleSheet("");
    const ProjectResult* before = Baseline();
    const std::string against = chosenBaseline_
                                    ? "baseline \"" + chosenBaseline_->ProjectName + "\""
                                    : "the previous build";
    ChangeLabel->SetCaption(before ? ChangeText(*before, now, against) : "");
    ChangesButton->setEnabled(before && !IncomparableReason(*before, now));
    TreemapButton->setEnabled(now.Analysis.HasRoutines);
    CompareButton->setEnabled(true);
    CallsButton->setEnabled(now.Analysis.HasRoutines);
    ShowStack();
    if (routineForm_)
        routineForm_->close(); // its routine belongs to the build before
    if (TreemapForm && TreemapForm->isVisible())
        TreemapForm->SetData(TreemapGroupsOf(now.Analysis.Items, now.Analysis.Modules),
                             UnitWords(now.SizeUnit));
}

void TForm1::ShowText(const std::string& caption, const std::string& text, int width) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(std::move(line));
    ShowLines(caption, lines, width);
}

void TForm1::ChangesButtonClick() {
    const ProjectResult* before = Baseline();
    if (!before)
        return;
    const ProjectResult& now = project_.Current();
    const ProjectDiff diff = DiffProjects(*before, now);
    ShowText("Changes of project \"" + now.ProjectName + "\" against \"" + before->ProjectName +
                 "\"",
             FormatDiff(*before, now, diff, windowText), 750);
}

void TForm1::RamButtonClick() {
    const ProjectResult& now = project_.Current();
    ShowLines("RAM of project \"" + project_.ProjectName() + "\"", RamReportLines(now), 750);
}

void TForm1::ShowStack() {
    const ProjectResult& now = project_.Current();
    const StackSummary stack = now.CallsAnalysed ? StackSummaryOf(now) : StackSummary{};
    StackLabel->SetCaption(!now.Analysis.HasRoutines ? ""
                           : now.CallsAnalysed       ? stack.Text
                                                     : "Call depth: Calls... works it out");
    StackLabel->setStyleSheet(stack.Over ? "color: #c0392b" : "");
}

void TForm1::CallsButtonClick() {
    const ProjectResult& now = project_.AnalyzeCalls();
    ShowStack();
    ShowText("Calls of project \"" + now.ProjectName + "\"", CallsReportText(now), 750);
}

void TForm1::StringGrid1DblClick() {
    const int row = StringGrid1->Row();
    if (busy_ || row < 1 || static_cast<std::size_t>(row) > itemRows_.Rows.size())
        return;
    const ProjectResult& now = project_.AnalyzeCalls();
    ShowStack();
    if (!now.Calls) {
        Application.MessageBox("The calls cannot be worked out: " + now.CallsError);
        return;
    }
    const auto node = RoutineRows(now, selectedUnit_).NodeOf(itemRows_.Rows[row - 1]);
    if (!node)
        return; // a constant
    if (!routineForm_)
        routineForm_ = std::make_unique<TRoutineForm>();
    routineForm_->ShowRoutine(now, project_.ListLines(), *node);
    routineForm_->show();
    KeepOnScreen(routineForm_.get(), this);
}

void TForm1::CompareButtonClick() {
    if (chosenBaseline_) {
        // A second choice goes back to the previous build.
        chosenBaseline_.reset();
        chosenBaselinePath_.clear();
        settings_->WriteString(baselineSection, baselineKey, "");
        ShowBuildFeedback();
        return;
    }
    const std::optional<std::string> path = Application.Dialogs().OpenFile(
        "Compare with...", "Project files and listings (*);;Listings (*.lst)");
    if (path)
        ChooseBaseline(*path, true);
}

void TForm1::ChooseBaseline(const std::string& path, bool remember) {
    try {
        // A listing is read with this project's device and extension.
        chosenBaseline_ =
            AnsiSameText(ExtractFileExt(path), ".lst")
                ? RunListing(path, project_.DeviceName(), project_.SourceExt(), RunRam::Analyse)
                : RunProject(path, RunRam::Analyse);
        chosenBaselinePath_ = path;
    } catch (const std::exception& error) {
        chosenBaseline_.reset();
        chosenBaselinePath_.clear();
        ShowBuildFeedback();
        settings_->WriteString(baselineSection, baselineKey, "");
        Application.MessageBox("The baseline \"" + path + "\" cannot be read: " + error.what() +
                               " It is dropped; the changes are against the previous build.");
        return;
    }
    if (remember)
        settings_->WriteString(baselineSection, baselineKey, path);
    ShowBuildFeedback();
}

void TForm1::RestoreBaseline() {
    const std::string path = settings_->ReadString(baselineSection, baselineKey, "");
    if (!path.empty())
        ChooseBaseline(path, false);
}

void TForm1::TreemapButtonClick() {
    const ProjectResult& now = project_.Current();
    TreemapForm->SetData(TreemapGroupsOf(now.Analysis.Items, now.Analysis.Modules),
                         UnitWords(now.SizeUnit));
    TreemapForm->Show();
    KeepOnScreen(TreemapForm, this);
}

void TForm1::SelectUnit(const std::string& unit) {
    // The same path as a click in the module grid.
    for (std::size_t r = 0; r < moduleRows_.Rows.size(); ++r)
        if (moduleRows_.Rows[r].Name == unit && ModuleStringGrid->isEnabled()) {
            ModuleStringGrid->SetRow(static_cast<int>(r) + 1);
            ModuleStringGridClick();
            return;
        }
}

void TForm1::HeaderClick(TRadioGroup& group, int column) {
    if (group.isEnabled() && column < group.ItemCount())
        group.SetItemIndex(column); // runs the group's click handler on a change
}

void TForm1::WatchCheckBoxClick() {
    settings_->SaveControl(WatchSection, *WatchCheckBox);
    StartWatch();
}

void TForm1::StartWatch() {
    if (WatchCheckBox->isChecked())
        watch_->Watch(project_.ListFileName());
    else
        watch_->Stop();
}

void TForm1::ListingSettled() {
    if (!WatchCheckBox->isChecked())
        return;
    if (reloading_) {
        watchPending_ = true; // never two reloads at once
        return;
    }
    automatic_ = true;
    std::string problem;
    try {
        ReloadButtonClick();
    } catch (const std::exception& error) {
        problem = ErrorBoxText(error.what());
    }
    automatic_ = false;
    if (problem.empty())
        return;
    // Shown until the next good reload; a listing still held open by its
    // writer is tried again once it keeps still.
    watchProblem_ = "Reload after the build: " + problem;
    ChangeLabel->SetCaption(watchProblem_);
    ChangeLabel->setStyleSheet("color: #c0392b");
    if (lastLoad_ == Project::Load::Unreadable)
        watch_->SettleAgainLater();
}
