#pragma once

// One routine of the call graph: its listing lines with the code each source
// line takes, its own and retained size, and its callers and callees, either
// of which a double-click or Enter opens in its place.

#include "platform/widgets/Grids.h"
#include "platform/widgets/Memo.h"
#include "platform/widgets/Widgets.h"
#include "views/CallReport.h"

#include <cstdint>
#include <memory>
#include <vector>

class TRoutineForm : public TForm {
public:
    TRoutineForm();

    TMemo* ListingMemo;
    TLabel* SizeLabel;
    TStringGrid* CallersGrid;
    TStringGrid* CalleesGrid;

    // Shows node of the run's graph; lines are the listing it was made from.
    void ShowRoutine(const ProjectResult& run, const TStringList& lines, std::uint32_t node);
    std::uint32_t Node() const { return node_; }

protected:
    bool KeyDown(TKey key, TShiftState shift) override; // Esc closes

private:
    void LoadLayout(); // forms/
    void fillNames(TStringGrid& grid, const char* title, const std::vector<std::uint32_t>& nodes);
    void open(const TStringGrid& grid, const std::vector<std::uint32_t>& nodes);

    const ProjectResult* run_ = nullptr;
    const TStringList* lines_ = nullptr;
    std::uint32_t node_ = 0;
    std::vector<std::uint32_t> callers_, callees_;
};
