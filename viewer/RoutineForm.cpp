/*
 * Shows one routine of a call analysis and lets the user walk the graph from it. ShowRoutine fills
 * the caption, sizes, listing and both grids and keeps the node numbers behind the grid rows.
 * Opening a row looks up its number and calls ShowRoutine again in the same window. The run and
 * the listing are held by pointer, so both must outlive their use here.
 */
#include "viewer/RoutineForm.h"

#include <algorithm>

TRoutineForm::TRoutineForm() {
    LoadLayout();
    // The layout has to be loaded before this, as the grid pointers are not set until then. The
    // handlers refer to the member lists and so see what the latest ShowRoutine put there.
    CallersGrid->OnDblClick = [this] { open(*CallersGrid, callers_); };
    CalleesGrid->OnDblClick = [this] { open(*CalleesGrid, callees_); };
}

void TRoutineForm::ShowRoutine(const ProjectResult& run, const TStringList& lines,
                               std::uint32_t node) {
    run_ = &run;
    lines_ = &lines;
    node_ = node;
    const CallAnalysis& a = *run.Calls;
    SetCaption("Routine: " + CallName(run, node));
    std::string sizes = "Own size " + std::to_string(ShownCallSize(run, a.Nodes[node].Size)) +
                        ", retained " + std::to_string(ShownCallSize(run, a.Retained[node])) +
                        " (what removing it saves" + (a.AnyIndirect() ? ", at least" : "") + ")";
    if (!a.Reachable[node])
        sizes += "; never called";
    SizeLabel->SetCaption(sizes);

    TMemoLines& memo = ListingMemo->Lines;
    memo.BeginUpdate();
    memo.Clear();
    for (const RoutineLine& l : RoutineListing(lines, a, node)) {
        // Sizes are right-aligned in six columns: 6 becomes five spaces and the digit. A line
        // without a size gets six blanks, so the source text starts in the same column.
        std::string size = l.Size ? std::to_string(ShownCallSize(run, *l.Size)) : std::string();
        size.insert(0, size.size() < 6 ? 6 - size.size() : 0, ' ');
        memo.Add(size + "  " + std::string(lines[l.Line]));
    }
    if (memo.Count() == 0)
        memo.Add("(the listing shows no code of it: a library routine)");
    memo.EndUpdate();

    // These lists must match the grids row by row: row k + 1 shows element k.
    callers_ = a.Nodes[node].Callers;
    callees_ = a.Callees(node);
    fillNames(*CallersGrid, "Callers", callers_);
    fillNames(*CalleesGrid, "Callees", callees_);
}

void TRoutineForm::fillNames(TStringGrid& grid, const char* title,
                             const std::vector<std::uint32_t>& nodes) {
    // A grid keeps one row below its header: "(none)" when it names nothing.
    grid.SetRowCount(static_cast<int>(std::max<std::size_t>(nodes.size(), 1)) + 1);
    grid.SetCell(0, 0, title);
    // The first name, if there is one, overwrites this.
    grid.SetCell(0, 1, "(none)");
    for (std::size_t k = 0; k < nodes.size(); ++k)
        grid.SetCell(0, static_cast<int>(k) + 1, CallName(*run_, nodes[k]));
    grid.SetRow(1);
}

void TRoutineForm::open(const TStringGrid& grid, const std::vector<std::uint32_t>& nodes) {
    const int row = grid.Row();
    // Rejects the header, and also the "(none)" row, since row 1 is beyond an empty list. The node
    // number is passed by value, because ShowRoutine replaces the list that nodes refers to.
    if (run_ && row >= 1 && static_cast<std::size_t>(row) <= nodes.size())
        ShowRoutine(*run_, *lines_, nodes[static_cast<std::size_t>(row) - 1]);
}

bool TRoutineForm::KeyDown(TKey key, TShiftState) {
    if (key != vkEscape)
        return false;
    close();
    return true;
}
