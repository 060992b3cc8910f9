#pragma once

// Program start and the main window.

#include "platform/core/Classes.h"
#include "platform/widgets/Grids.h"
#include "platform/widgets/StdCtrls.h"
#include "platform/widgets/Widgets.h"
#include "support/SimpleIniFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Listing.h"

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

    // Fields.
    std::unique_ptr<TStringList> ListLines;
    std::vector<ROMItem> Items;
    std::vector<ModuleItem> Modules;
    std::string ListFileName;
    std::uint32_t TotalSize = 0;
    std::string SourceExt;
    std::string DeviceName;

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
    void ShowUnitItems();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadLayout(); // forms/
    void DiscoverProject();
    void ReturnToIdle();
    void ShowResults(); // the end of an analysis: fills and orders the grids
    void ShowReport(const TStringGrid& grid, const std::string& title, int width);
};

extern TForm1* Form1;
extern std::unique_ptr<TSimpleIniFile> Settings;
extern bool Busy;
extern std::string SelectedUnit;

// Program start: runs Zelmora with the process' arguments and returns its exit code.
int RunZelmora(int argc, char** argv);
