// The main window beyond its classic controls: how full the device is, totals
// that add up, what changed since another build, the treemap, RAM, and a
// reload after each build. Everything shown comes from the core's texts.

#include "platform/core/SysUtils.h"
#include "platform/widgets/FileWatch.h"
#include "platform/widgets/Forms.h"
#include "project/ProjectFiles.h"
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

// The Changes report folds the unchanged rows into a count, as the Markdown
// comparison does: what changed is what a reader looks for.
const DiffFilter changesFilter{true, std::nullopt, 0};

// The chosen baseline's path, in a section of its own.
constexpr const char* baselineSection = "Baseline";
constexpr const char* baselineKey = "Path";

// path's folder without its last delimiter; empty for a bare file name.
std::string folderOf(const std::string& path) {
    std::string folder = path.substr(0, path.size() - ExtractFileName(path).size());
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

// A baseline by the folder of its listing and that file's time: the project's
// name is most often the current one.
std::string baselineName(const ProjectResult& baseline) {
    const std::string folder = folderOf(baseline.ListFileName);
    const std::string name = ExtractFileName(folder);
    std::string text = "baseline in \"" + (name.empty() ? folder : name) + "\"";
    if (const std::string time = FileTimeText(baseline.ListFileName); !time.empty())
        text += " of " + time;
    return text;
}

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
    ChangeLabel->SetWarning(false);
    const ProjectResult* before = Baseline();
    const std::string against = chosenBaseline_ ? chosenBaselineName_ : "the previous build";
    // A listing that lists nothing is no build: the one before stays the
    // base of the next comparison.
    const std::optional<std::string> noBuild = NoBuildReason(now);
    if (noBuild)
        ChangeLabel->SetCaption("No build: the listing \"" + now.ListFileName + "\" " + *noBuild);
    else
        ChangeLabel->SetCaption(before ? ChangeText(*before, now, against) : "");
    ChangesButton->setEnabled(!noBuild && before && !IncomparableReason(*before, now));
    TreemapButton->setEnabled(!noBuild);
    // The caption tells what a press does.
    CompareButton->setText(chosenBaseline_ ? "Stop comparing" : "Compare with...");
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
    const std::string against =
        chosenBaseline_ ? chosenBaselineName_ : "\"" + before->ProjectName + "\"";
    ShowText("Changes of project \"" + now.ProjectName + "\" against " + against,
             FormatDiff(*before, now, diff, windowText, changesFilter), 750);
}

void TForm1::RamButtonClick() {
    const ProjectResult& now = project_.Current();
    ShowLines("RAM of project \"" + project_.ProjectName() + "\"", RamReportLines(now), 750);
}

void TForm1::ShowStack() {
    const ProjectResult& now = project_.Current();
    const StackSummary stack = now.CallsAnalyzed ? StackSummaryOf(now) : StackSummary{};
    StackLabel->SetCaption(!now.Analysis.HasRoutines ? ""
                           : now.CallsAnalyzed       ? stack.Text
                                                     : "Call depth: Calls... works it out");
    StackLabel->SetWarning(stack.Over);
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
    // The project's folder, its kind of project file and listings.
    const std::string projectExt = ExtractFileExt(projectPath_);
    const std::string filter = "Project files and listings (" +
                               (projectExt.empty() ? "" : "*" + projectExt + " ") +
                               "*.lst);;Listings (*.lst);;All files (*)";
    const std::optional<std::string> path = Application.Dialogs().OpenFile(
        "Compare with...", folderOf(project_.ListFileName()), filter);
    if (path)
        ChooseBaseline(*path, true);
}

void TForm1::ChooseBaseline(const std::string& path, bool remember) {
    try {
        // A listing is read with this project's device and extension.
        chosenBaseline_ =
            AnsiSameText(ExtractFileExt(path), ".lst")
                ? RunListing(path, project_.DeviceName(), project_.SourceExt(), RunRam::Analyze)
                : RunProject(path, RunRam::Analyze);
        chosenBaselinePath_ = path;
        chosenBaselineName_ = baselineName(*chosenBaseline_);
    } catch (const std::exception& error) {
        chosenBaseline_.reset();
        chosenBaselinePath_.clear();
        ShowBuildFeedback();
        settings_->WriteString(baselineSection, baselineKey, "");
        std::string why = error.what();
        if (!why.ends_with('.'))
            why += '.';
        Application.MessageBox("The baseline \"" + path + "\" cannot be read: " + why +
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
    if (ListingHeldByWriter(project_.ListFileName())) {
        // The compiler still writes it: no reload and no error yet.
        ShowWatchWaiting();
        watch_->SettleAgainLater();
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
    if (lastLoad_ == Project::Load::Held) {
        // Taken by a writer after the look above.
        ShowWatchWaiting();
        watch_->SettleAgainLater();
        return;
    }
    // Shown until the next good reload; an unreadable listing is tried again.
    watchProblem_ = "Reload after the build: " + problem;
    ChangeLabel->SetCaption(watchProblem_);
    ChangeLabel->SetWarning(true);
    if (lastLoad_ == Project::Load::Unreadable)
        watch_->SettleAgainLater();
}

void TForm1::ListingChanging() {
    if (WatchCheckBox->isChecked() && !reloading_)
        ShowWatchWaiting();
}

void TForm1::ShowWatchWaiting() {
    ChangeLabel->SetWarning(false);
    ChangeLabel->SetCaption("Reload after the build: waiting for the build to finish");
}
