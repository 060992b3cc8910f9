#include "Grids.h"

#include "Forms.h"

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
