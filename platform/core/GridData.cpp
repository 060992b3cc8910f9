#include "GridData.h"

#include "Classes.h"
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
    if (cells > cells_.capacity()) {
        cells_.reserve(cells);
        AdviseLargeBuffer(cells_.data(), cells_.capacity() * sizeof(std::string));
    }
    cells_.resize(cells);
    rowCount_ = rows;
    if (fixedRows_ >= rowCount_)
        fixedRows_ = rowCount_ - 1;
    clampRow();
    changed();
}

void TStringGridData::SetColCount(int cols) {
    cols = std::max(cols, 1);
    if (cols == colCount_)
        return;
    std::vector<std::string> cells(static_cast<std::size_t>(cols) *
                                   static_cast<std::size_t>(rowCount_));
    for (int r = 0; r < rowCount_; ++r)
        for (int c = 0; c < std::min(cols, colCount_); ++c)
            cells[static_cast<std::size_t>(r * cols + c)] = std::move(cells_[index(c, r)]);
    cells_ = std::move(cells);
    colCount_ = cols;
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
    for (int c = 0; c < colCount_; ++c)
        std::swap(cells_[index(c, a)], cells_[index(c, b)]);
    changed();
}

void TStringGridData::PermuteRows(const std::vector<int>& order) {
    if (order.size() != static_cast<std::size_t>(rowCount_))
        throw EInvalidGridOperation("Grid index out of range");
    // In place, one cycle at a time: no second copy of a large grid.
    const auto cols = static_cast<std::size_t>(colCount_);
    std::vector<bool> done(order.size());
    std::vector<std::string> held(cols);
    bool moved = false;
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (done[start] || static_cast<std::size_t>(order[start]) == start) {
            done[start] = true;
            continue;
        }
        moved = true;
        for (std::size_t c = 0; c < cols; ++c)
            held[c] = std::move(cells_[start * cols + c]);
        std::size_t to = start;
        for (auto from = static_cast<std::size_t>(order[to]); from != start;
             from = static_cast<std::size_t>(order[to])) {
            for (std::size_t c = 0; c < cols; ++c)
                cells_[to * cols + c] = std::move(cells_[from * cols + c]);
            done[to] = true;
            to = from;
        }
        for (std::size_t c = 0; c < cols; ++c)
            cells_[to * cols + c] = std::move(held[c]);
        done[to] = true;
    }
    if (moved)
        changed();
}
