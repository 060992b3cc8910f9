// The main window's result views: filling and ordering the grids, the module
// grid's click, the order choices, and the text reports.

#include "platform/core/SysUtils.h"
#include "platform/widgets/Forms.h"
#include "project/ProjectFiles.h"
#include "shell/main.h"
#include "viewer/ContentScreen.h"
#include "views/GridOrdering.h"
#include "views/ResultViews.h"
#include "views/TextReport.h"

void TForm1::ShowResults() {
    FillModuleGrid(ModuleStringGrid->Data(), Modules);
    SortGrid(ModuleStringGrid->Data(), GridKind::Modules, CheckedU8(RadioGroup1->ItemIndex()));
    ModuleStringGrid->SetRow(1); // reports no click: the fill below is the only one
    Label10->SetCaption(IntToStr(TotalSize));
    ShowUnitItems();
    Busy = false;
    UpdateControls();
}

void TForm1::ShowUnitItems() {
    if (Items.empty() || ModuleStringGrid->Row() == 0)
        return;
    try {
        Screen.SetCursor(TCursor::crHourGlass);
        Application.ProcessMessages();
        Label6->SetCaption("");
        StringGrid1->SetRowCount(static_cast<int>(Items.size()) + 1);
        Application.ProcessMessages();
        // Read after the pumps: a click meanwhile may have moved the current row.
        const std::string selection = ModuleStringGrid->Cell(0, ModuleStringGrid->Row());
        SelectedUnit = selection;
        FillItemRows(StringGrid1->Data(), Items, selection);
        SortGrid(StringGrid1->Data(), GridKind::Items, CheckedU8(RadioGroup2->ItemIndex()));
        Label6->SetCaption(IntToStr(StringGrid1->RowCount() - 1) + " Routines / Constants");
        Screen.SetCursor(TCursor::crDefault);
    } catch (...) {
        Screen.SetCursor(TCursor::crDefault); // the window stays usable
        throw;
    }
}

void TForm1::ModuleStringGridClick() {
    ShowUnitItems();
}

void TForm1::RadioGroup1Click() {
    SortGrid(ModuleStringGrid->Data(), GridKind::Modules, CheckedU8(RadioGroup1->ItemIndex()));
    Settings->SaveControl("ModuleOrder", *RadioGroup1);
    ShowUnitItems();
}

void TForm1::RadioGroup2Click() {
    SortGrid(StringGrid1->Data(), GridKind::Items, CheckedU8(RadioGroup2->ItemIndex()));
    Settings->SaveControl("FunctionOrder", *RadioGroup2);
}

void TForm1::ShowReport(const TStringGrid& grid, const std::string& title, int width) {
    // Everything that can fail comes before the viewer is touched.
    const std::vector<std::string> lines = BuildTableReport(grid.Data(), title);
    ContentForm->SetCaption(title);
    TMemoLines& memo = ContentForm->Memo1->Lines;
    memo.BeginUpdate();
    memo.Clear();
    for (const std::string& line : lines)
        memo.Add(line);
    memo.EndUpdate();
    ContentForm->SetWidth(width);
    ContentForm->Show();
}

void TForm1::ToClipBoardButton1Click() {
    ShowReport(*ModuleStringGrid, ModuleReportTitle(ProjectNameOf(ListFileName)), 475);
}

void TForm1::ToClipBoardButton2Click() {
    ShowReport(*StringGrid1, ItemReportTitle(ProjectNameOf(ListFileName), SelectedUnit), 750);
}
