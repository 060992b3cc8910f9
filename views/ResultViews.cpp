/*
 * Fills the two result grids with cell texts, keeping row 0 for headers and putting data from row
 * 1 on.
 */
#include "ResultViews.h"

#include "analysis/ListingAnalysis.h"
#include "platform/core/SysUtils.h"

void WriteHeaderRow(TStringGridData& grid, const std::vector<std::string>& headers) {
    for (std::size_t c = 0; c < headers.size(); ++c)
        grid.SetCell(static_cast<int>(c), 0, headers[c]);
}

void FillModuleGrid(TStringGridData& grid, const std::vector<ModuleItem>& modules) {
    grid.SetRowCount(static_cast<int>(modules.size()) + 1);
    // With no modules the count stays 1 and the fixed rows are left as they were.
    if (grid.RowCount() > 1)
        grid.SetFixedRows(1);
    for (std::size_t k = 0; k < modules.size(); ++k) {
        const int row = static_cast<int>(k) + 1;
        grid.SetCell(0, row, modules[k].Name);
        grid.SetCell(1, row, IntToStr(modules[k].Size));
    }
}

std::string DisplayName(const ROMItem& item, const std::string& selection) {
    std::string name = item.RoutineName.empty() ? item.ConstantName : item.RoutineName;
    // The selection goes first, then one underscore: under "Motor", "Motor__Run" becomes "_Run". A
    // name without the prefix still loses a leading underscore.
    if (!selection.empty() && name.starts_with(selection))
        name.erase(0, selection.size());
    if (!name.empty() && name.front() == '_')
        name.erase(0, 1);
    return name;
}

void FillItemRows(TStringGridData& grid, const std::vector<ROMItem>& items,
                  const std::string& selection) {
    CheckedU16(static_cast<std::int64_t>(items.size()) - 1); // the last item index
    const bool all = selection == AllModules;
    int r = 1;
    for (const ROMItem& item : items) {
        if (!all && item.UnitName != selection)
            continue;
        grid.SetCell(4, r, item.RoutineName.empty() ? "C" : "R");
        grid.SetCell(0, r, DisplayName(item, selection));
        grid.SetCell(1, r, item.Address);
        grid.SetCell(2, r, IntToStr(item.Size));
        grid.SetCell(3, r, item.UnitName);
        // Thrown once row 65535 is written, even if no item follows, and before SetRowCount, so
        // the grid keeps its earlier row count.
        if (r == 65535)
            throw EIntOverflow(); // the row counter is 16 bits wide
        ++r;
    }
    // r is one past the last row written, which equals the row count with the header.
    grid.SetRowCount(r);
    if (r > 1)
        grid.SetFixedRows(1);
}
