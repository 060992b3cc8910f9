/*
 * Keeps the cells in one row-major array beside the counts and the current row. Changes go through
 * the setters, which restore the row limits before OnChange runs, so a handler sees a consistent
 * grid.
 */
#include "GridData.h"

#include "SysUtils.h"

#include <algorithm>

namespace {
const std::string emptyCell;
}

TStringGridData::TStringGridData(int colCount, int rowCount)
    : colCount_(std::max(colCount, 1)), rowCount_(std::max(rowCount, 1)),
      cells_(static_cast<std::size_t>(colCount_) * static_cast<std::size_t>(rowCount_)) {}

std::size_t TStringGridData::index(int col, int row) const {
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_)
        throw EInvalidGridOperation("Grid index out of range");
    // With 3 columns, column 1 of row 2 is cell 2 * 3 + 1 = 7.
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(colCount_) +
           static_cast<std::size_t>(col);
}

void TStringGridData::clampRow() {
    row_ = std::clamp(row_, std::min(fixedRows_, rowCount_ - 1), rowCount_ - 1);
}

void TStringGridData::SetRowCount(int rows) {
    rows = std::max(rows, 1);
    if (rows == rowCount_)
        return;
    const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(colCount_);
    if (cells > cells_.capacity())
        cells_.reserve(cells); // no more room than asked for
    // The column count is fixed, so resizing at the end leaves surviving cells in place.
    cells_.resize(cells);
    rowCount_ = rows;
    // Shrinking to 2 rows with 2 fixed and row 7 current leaves 1 fixed row and row 1 current.
    if (fixedRows_ >= rowCount_)
        fixedRows_ = rowCount_ - 1;
    clampRow();
    changed();
}

void TStringGridData::SetFixedRows(int fixed) {
    if (fixed < 0 || fixed >= rowCount_)
        throw EInvalidGridOperation("Fixed row count must be less than row count");
    fixedRows_ = fixed;
    clampRow();
    changed();
}

void TStringGridData::SetRow(int row) {
    if (row < fixedRows_ || row >= rowCount_)
        throw EInvalidGridOperation("Grid index out of range");
    row_ = row;
    changed();
}

const std::string& TStringGridData::Cell(int col, int row) const {
    // Reading outside the grid gives an empty text, while SetCell throws there.
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_)
        return emptyCell;
    return cells_[index(col, row)];
}

void TStringGridData::SetCell(int col, int row, std::string text) {
    cells_[index(col, row)] = std::move(text);
    changed();
}

void TStringGridData::ExchangeRows(int a, int b) {
    if (a == b)
        return;
    // A bad row throws at the first column, before anything is swapped.
    for (int c = 0; c < colCount_; ++c)
        std::swap(cells_[index(c, a)], cells_[index(c, b)]);
    changed();
}
