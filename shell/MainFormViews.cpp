// The main window's result views: filling and ordering the grids, the module
// grid's click, the order choices, and the text reports.

#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/widgets/Forms.h"
#include "shell/main.h"
#include "viewer/ContentScreen.h"
#include "views/TextReport.h"

#include <algorithm>
#include <utility>

namespace {
// Writes the table's rows into the grid from row 1, leaving the row count.
void writeRows(TStringGrid& grid, const ResultTable& table) {
    for (std::size_t r = 0; r < table.Rows.size(); ++r)
        for (std::size_t c = 0; c < table.Columns.size(); ++c)
            grid.SetCell(static_cast<int>(c), static_cast<int>(r) + 1,
                         CellText(table.Rows[r], table.Columns[c]));
}

// The grid shows exactly the table: a header row and one row per table row.
void showTable(TStringGrid& grid, const ResultTable& table) {
    grid.SetRowCount(static_cast<int>(table.Rows.size()) + 1);
    if (grid.RowCount() > 1)
        grid.SetFixedRows(1);
    writeRows(grid, table);
}

// Orders the table and shows it; when the ordering fails, the rows show as
// far as it got.
template <class Order> void sortAndShow(TStringGrid& grid, ResultTable& table, Order order) {
    {
        const OnFailure showSoFar([&] { showTable(grid, table); });
        order();
    }
    showTable(grid, table);
}
} // namespace

bool& TForm1::Reversed(const TRadioGroup& group) {
    return &group == RadioGroup1 ? moduleOrderReversed_ : itemOrderReversed_;
}

void TForm1::OrderTable(ResultTable& table, const TRadioGroup& group) {
    SortTable(table, CheckedU8(group.ItemIndex()));
    if (Reversed(group))
        std::reverse(table.Rows.begin(), table.Rows.end());
}

void TForm1::ShowResults() {
    const AnalysisResult& result = project_.Current().Analysis;
    moduleRows_ = ModuleTable(result.Modules);
    sortAndShow(*ModuleStringGrid, moduleRows_, [&] { OrderTable(moduleRows_, *RadioGroup1); });
    ModuleStringGrid->SetRow(1); // reports no click: the fill below is the only one
    Label10->SetCaption(IntToStr(result.TotalSize));
    ShowUnitItems();
}

void TForm1::ShowUnitItems() {
    const ROMItems& items = project_.Current().Analysis.Items;
    if (items.empty() || ModuleStringGrid->Row() == 0)
        return;
    // A reload that runs during a pump below empties and refills the grid
    // from its own tables; this fill then has nothing left to do.
    const unsigned generation = resultsGeneration_;
    auto reloadedMeanwhile = [&] { return generation != resultsGeneration_; };
    const OnFailure usable([] { Screen.SetCursor(TCursor::crDefault); }); // the window stays usable
    {
        Screen.SetCursor(TCursor::crHourGlass);
        Application.ProcessMessages();
        if (reloadedMeanwhile())
            return;
        Label6->SetCaption("");
        StringGrid1->SetRowCount(static_cast<int>(items.size()) + 1);
        Application.ProcessMessages();
        if (reloadedMeanwhile())
            return;
        // Read after the pumps: a click meanwhile may have moved the current row.
        const std::string selection = ModuleStringGrid->Cell(0, ModuleStringGrid->Row());
        selectedUnit_ = selection;
        itemRows_.Rows.clear();
        {
            // The rows up to the limit stay shown.
            const OnFailure showSoFar([&] { writeRows(*StringGrid1, itemRows_); });
            AddItemRows(itemRows_, items, selection);
        }
        {
            const OnFailure showSoFar([&] { showTable(*StringGrid1, itemRows_); });
            OrderTable(itemRows_, *RadioGroup2);
        }
        // A large listing's order takes a while: a reload answers before
        // the rows are written. Only then: the rows and the grid differ until
        // they are, and a busy window takes no clicks on them.
        if (busy_) {
            TMessagePump(20, 1)();
            if (reloadedMeanwhile())
                return;
        }
        showTable(*StringGrid1, itemRows_);
        Label6->SetCaption(IntToStr(StringGrid1->RowCount() - 1) + " Routines / Constants");
        Screen.SetCursor(TCursor::crDefault);
    }
}

void TForm1::ModuleStringGridClick() {
    ShowUnitItems();
}

void TForm1::RadioGroup1Click() {
    // Another column is ordered its own way round.
    const bool wasReversed = std::exchange(moduleOrderReversed_, false);
    OrderTable(moduleRows_, *RadioGroup1);
    writeRows(*ModuleStringGrid, moduleRows_);
    if (!restoringChoices_) {
        settings_->SaveControl("ModuleOrder", *RadioGroup1);
        if (wasReversed)
            settings_->WriteBool(ReversedOrderSection, "ModuleOrder", false);
    }
    ShowUnitItems();
}

void TForm1::RadioGroup2Click() {
    const bool wasReversed = std::exchange(itemOrderReversed_, false);
    OrderTable(itemRows_, *RadioGroup2);
    writeRows(*StringGrid1, itemRows_);
    if (!restoringChoices_) {
        settings_->SaveControl("FunctionOrder", *RadioGroup2);
        if (wasReversed)
            settings_->WriteBool(ReversedOrderSection, "FunctionOrder", false);
    }
}

void TForm1::HeaderClick(TRadioGroup& group, int column) {
    if (!group.isEnabled() || column < 0 || column >= group.ItemCount())
        return;
    if (group.ItemIndex() != column) {
        group.SetItemIndex(column); // runs the group's click handler
        return;
    }
    // The chosen column's header again: the order turns round.
    const bool modules = &group == RadioGroup1;
    bool& reversed = Reversed(group);
    reversed = !reversed;
    ResultTable& table = modules ? moduleRows_ : itemRows_;
    OrderTable(table, group);
    writeRows(modules ? *ModuleStringGrid : *StringGrid1, table);
    settings_->WriteBool(ReversedOrderSection, modules ? "ModuleOrder" : "FunctionOrder", reversed);
    if (modules)
        ShowUnitItems();
}

void TForm1::ShowReport(const TStringGrid& grid, const std::string& title, int width) {
    // Everything that can fail comes before the viewer is touched.
    const ResultTable& table = &grid == ModuleStringGrid ? moduleRows_ : itemRows_;
    ShowLines(title, BuildTableReport(TableCells(table), title), width);
}

void TForm1::ShowLines(const std::string& caption, const std::vector<std::string>& lines,
                       int width) {
    ContentForm->SetCaption(caption);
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
    ShowReport(*ModuleStringGrid, ModuleReportTitle(project_.ProjectName()), 475);
}

void TForm1::ToClipBoardButton2Click() {
    ShowReport(*StringGrid1, ItemReportTitle(project_.ProjectName(), selectedUnit_), 750);
}
