#pragma once

// The main window: its controls, its state and its handlers.

#include "platform/widgets/FileWatch.h"
#include "platform/widgets/Grids.h"
#include "platform/widgets/StdCtrls.h"
#include "platform/widgets/Widgets.h"
#include "project/Project.h"
#include "support/SimpleIniFile.h"
#include "views/ResultTable.h"

#include <memory>
#include <optional>
#include <string>

class TRoutineForm;

// Up to this many listing lines a reload also works out the call graph, on a
// thread of its own while the window goes on pumping.
inline constexpr int CallsWithReloadLines = 2000000;

// The watch check box's own section of the settings file.
inline constexpr const char* WatchSection = "Watch";
// The orders that a second click on their column's header turned round, each
// under its order's section name as key; the radio groups still show the column.
inline constexpr const char* ReversedOrderSection = "ReversedOrder";

class TForm1 : public TForm {
public:
    TForm1();
    ~TForm1() override;

    // Controls, created by the layout (forms/).
    TStringGrid* ModuleStringGrid;
    TStringGrid* StringGrid1;
    TRadioGroup* RadioGroup1;
    TRadioGroup* RadioGroup2;
    TButton* ReloadButton;
    TButton* ProcessButton;
    TButton* ToClipBoardButton1;
    TButton* ToClipBoardButton2;
    TTimer* Timer1;
    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    TLabel* Label4;
    TLabel* Label5;
    TLabel* Label6;
    TLabel* Label7;
    TLabel* Label8;
    TLabel* Label9;
    TLabel* Label10;

    // The band below the grids: how full the device is, totals that add up,
    // what changed since another build, the treemap, and reloading after
    // each build.
    TLabel* FillLabel;
    TProgressBar* FillBar;
    TLabel* RamFillLabel;
    TProgressBar* RamFillBar;
    TLabel* TotalsLabel;
    TLabel* ChangeLabel;
    TButton* TreemapButton;
    TButton* ChangesButton;
    TButton* CompareButton;
    TButton* RamButton;
    TCheckBox* WatchCheckBox;
    // Who calls whom: the deepest call chains and the worst case against the
    // hardware stack; a double-click or Enter on a routine opens its window.
    TButton* CallsButton;
    TLabel* StackLabel;

    // Handlers.
    void FormCreate();
    void FormShow();
    void Timer1Timer();
    void FormDestroy();
    void ReloadButtonClick();
    void ProcessButtonClick();
    void ModuleStringGridClick();
    void RadioGroup1Click();
    void RadioGroup2Click();
    void ToClipBoardButton1Click();
    void ToClipBoardButton2Click();
    void TreemapButtonClick();
    void ChangesButtonClick();
    void CompareButtonClick();
    void RamButtonClick();
    void WatchCheckBoxClick();
    void CallsButtonClick();
    void StringGrid1DblClick();
    void ShowStack(); // the call depth line
    // A click on a column header: that column's order, as its radio button
    // gives it; a click on the chosen column's header turns that order round.
    void HeaderClick(TRadioGroup& group, int column);
    // The listing changed and kept still: a reload that opens no message box.
    void ListingSettled();
    // The listing started to change: a build is under way.
    void ListingChanging();
    // Makes unit the current row of the module grid, as a click there does.
    void SelectUnit(const std::string& unit);

    void UpdateControls();
    void EnableInputs(bool enable);
    // Sets Busy and applies it to the controls.
    void SetBusy(bool busy);
    void ShowUnitItems();

    // The window's state, for the tests and tools that drive it.
    const Project& Model() const { return project_; }
    bool Busy() const { return busy_; }
    const std::string& SelectedUnit() const { return selectedUnit_; }
    TSimpleIniFile* Settings() const { return settings_.get(); }
    // The build the change line compares with: a chosen one, else the previous.
    const ProjectResult* Baseline() const;
    const std::string& WatchProblem() const { return watchProblem_; }
    // The routine window, once a routine was opened.
    TRoutineForm* RoutineWindow() const { return routineForm_.get(); }

protected:
    void Closing() override;
    bool KeyDown(TKey key, TShiftState shift) override; // F5 reloads

private:
    void LoadLayout(); // forms/
    void LoadBuildFeedbackLayout();
    void ShowBuildFeedback();
    // Shows a report in the viewer, after everything that can fail is done.
    void ShowLines(const std::string& caption, const std::vector<std::string>& lines, int width);
    void ShowText(const std::string& caption, const std::string& text, int width);
    void ChooseBaseline(const std::string& path, bool remember);
    void RestoreBaseline();
    void StartWatch();
    // The program's own messages of a reload: a box, or for an automatic
    // reload the watch problem line.
    void Tell(const std::string& message);
    void ReturnToIdle();
    void ShowResults(); // the end of an analysis: fills and orders the grids, still busy
    void ShowReport(const TStringGrid& grid, const std::string& title, int width);
    // Orders a table by its group's choice, turned round where it is reversed.
    void OrderTable(ResultTable& table, const TRadioGroup& group);
    bool& Reversed(const TRadioGroup& group);
    void ShowWatchWaiting();

    Project project_;
    std::unique_ptr<TSimpleIniFile> settings_;
    bool busy_ = false;        // an analysis runs
    std::string selectedUnit_; // the module whose items the item grid shows
    ResultTable moduleRows_{ModuleColumns, {}};
    ResultTable itemRows_{ItemColumns, {}};
    bool restoringChoices_ = false; // restoring stored choices writes nothing back
    bool moduleOrderReversed_ = false;
    bool itemOrderReversed_ = false;
    std::string projectPath_; // as the command line gives it
    bool reloading_ = false;
    unsigned resultsGeneration_ = 0; // counts analyzes, so a fill sees one that ran meanwhile
    std::optional<ProjectResult> chosenBaseline_;
    std::string chosenBaselinePath_;
    std::string chosenBaselineName_; // by its folder and its listing's time
    TFileWatch* watch_ = nullptr;
    bool automatic_ = false; // the running reload was started by the watch
    Project::Load lastLoad_ = Project::Load::Loaded;
    bool watchPending_ = false; // the listing settled while a reload ran
    std::string watchProblem_;  // what the last automatic reload could not do
    std::unique_ptr<TRoutineForm> routineForm_;
};

extern TForm1* Form1;
