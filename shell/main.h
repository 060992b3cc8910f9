#pragma once

// The main window: its controls, its state and its handlers.

#include "platform/widgets/Grids.h"
#include "platform/widgets/StdCtrls.h"
#include "platform/widgets/Widgets.h"
#include "project/Project.h"
#include "support/SimpleIniFile.h"
#include "views/ResultTable.h"

#include <memory>
#include <string>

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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadLayout(); // forms/
    void ReturnToIdle();
    void ShowResults(); // the end of an analysis: fills and orders the grids
    void ShowReport(const TStringGrid& grid, const std::string& title, int width);

    Project project_;
    std::unique_ptr<TSimpleIniFile> settings_;
    bool busy_ = false;        // an analysis runs
    std::string selectedUnit_; // the module whose items the item grid shows
    ResultTable moduleRows_{ModuleColumns, {}};
    ResultTable itemRows_{ItemColumns, {}};
};

extern TForm1* Form1;
