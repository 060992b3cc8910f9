#pragma once

// The cells of a string grid, kept apart from any widget: text cells
// addressed as (column, row) from 0, the row and column counts, the fixed-row
// count and the current row, with the grid's rules for each.

#include "LargeVector.h"

#include <functional>
#include <string>

class TStringGridData {
public:
    TStringGridData(int colCount, int rowCount);

    int RowCount() const { return rowCount_; }
    int ColCount() const { return colCount_; }
    int FixedRows() const { return fixedRows_; }
    int Row() const { return row_; }

    // Rows beyond the new count are dropped, new rows are empty; a count at or
    // below the fixed-row count lowers that count.
    void SetRowCount(int rows);
    // Refused (EInvalidGridOperation) unless below the row count.
    void SetFixedRows(int fixed);
    // The current row, kept within the non-fixed rows.
    void SetRow(int row);

    const std::string& Cell(int col, int row) const;
    void SetCell(int col, int row, std::string text);
    // Swaps two whole rows.
    void ExchangeRows(int a, int b);

    // Called after every change; the widget redraws from it.
    std::function<void()> OnChange;

private:
    void changed() {
        if (OnChange)
            OnChange();
    }
    std::size_t index(int col, int row) const;
    void clampRow();

    int colCount_;
    int rowCount_;
    int fixedRows_ = 0;
    int row_ = 0;
    LargeVector<std::string> cells_; // row-major; a large listing's grid is large
};
