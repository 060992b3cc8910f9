/*
 * Fits the grid's columns to the view's width and passes the user's row choices on to the data and
 * the handlers. NativeSynced measures the texts of the columns that are not flexible; fitColumns
 * works from those stored widths, so a resize needs no new pass over the cells.
 */
#include "Grids.h"

#include "Forms.h"

#include <algorithm>
#include <bitset>

void TStringGrid::SetColumnAlignment(int column, TAlignment alignment) {
    if (column >= static_cast<int>(alignments_.size()))
        alignments_.resize(static_cast<std::size_t>(column) + 1, TAlignment::Left);
    alignments_[static_cast<std::size_t>(column)] = alignment;
    update();
}

TAlignment TStringGrid::ColumnAlignment(int column) const {
    return column >= 0 && column < static_cast<int>(alignments_.size())
               ? alignments_[static_cast<std::size_t>(column)]
               : TAlignment::Left;
}

void TStringGrid::NativeRowChosen(int row, bool click) {
    if (row != data_.Row() && row >= 0 && row < data_.RowCount()) {
        auto keep = std::move(data_.OnChange); // the view already shows it
        data_.SetRow(row);
        data_.OnChange = std::move(keep);
    }
    if (click && OnClick)
        Guard(OnClick);
}

void TStringGrid::NativeDblClicked() {
    RunHandler(OnDblClick);
}

void TStringGrid::SetFlexibleColumns(std::vector<int> columns) {
    flexible_ = std::move(columns);
    // A grid not yet shown has no width of its own: its first resize fits it.
    if (isVisible())
        fitColumns();
}

int TStringGrid::textWidth(int column) const {
    // Longest text times the widest character in it: never less than the
    // text needs, and one pass over the cells of a large grid.
    std::size_t longest = 0;
    std::bitset<256> used;
    for (int r = 0; r < data_.RowCount(); ++r) {
        const std::string& text = data_.Cell(column, r);
        longest = std::max(longest, text.size());
        for (const char c : text)
            used.set(static_cast<unsigned char>(c));
    }
    int widest = 0;
    for (std::size_t c = 0; c < used.size(); ++c)
        if (used[c])
            widest = std::max(widest, TextWidth(std::string(1, static_cast<char>(c))));
    // The longest text and the widest character may come from different cells: "iiii" and "W" give
    // four times the width of the wider letter, plus the padding.
    return static_cast<int>(longest) * widest + NativeCellPadding();
}

void TStringGrid::fitColumns() {
    const int columns = ColCount();
    if (flexible_.empty() || fitting_ || columns == 0)
        return;
    // If setting the widths brings the toolkit back here through NativeViewResized, the flag ends
    // that nested call at once.
    fitting_ = true;
    constexpr int leastFlexible = 40;
    std::vector<int> widths;
    int total = 0;
    for (int c = 0; c < columns; ++c) {
        int width = ColWidth(c);
        // Columns added since the last measuring have no text width yet and keep the width they
        // have.
        if (std::find(flexible_.begin(), flexible_.end(), c) == flexible_.end() &&
            c < static_cast<int>(textWidths_.size()))
            width = std::max(width, textWidths_[static_cast<std::size_t>(c)]);
        widths.push_back(width);
        total += width;
    }
    int spare = NativeViewWidth() - total;
    for (const int c : flexible_) {
        if (c >= columns || spare == 0)
            continue;
        int& width = widths[static_cast<std::size_t>(c)];
        // Lacking 50 pixels with flexible widths of 60 and 100, the first shrinks to 40 and gives
        // 20, the second gives the other 30 and ends at 70. A column already below 40 keeps its
        // width.
        const int fitted =
            spare > 0 ? width + spare : std::max(width + spare, std::min(width, leastFlexible));
        spare -= fitted - width;
        width = fitted;
    }
    SetColWidths(widths);
    fitting_ = false;
}

void TStringGrid::NativeSynced() {
    if (flexible_.empty())
        return;
    textWidths_.clear();
    // Flexible columns get an entry of 0, so that the index stays the column number and their
    // cells need no pass.
    for (int c = 0; c < ColCount(); ++c)
        textWidths_.push_back(
            std::find(flexible_.begin(), flexible_.end(), c) == flexible_.end() ? textWidth(c) : 0);
    if (isVisible())
        fitColumns();
}

void TStringGrid::NativeViewResized() {
    fitColumns();
}
