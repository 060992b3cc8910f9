#pragma once

// The string grid: its cells live in a TStringGridData and the toolkit shows
// them from there (a table model on Qt, a virtual list view on Win32), never
// through an object per cell. While the grid has a fixed row, row 0 is shown
// as the column header, always in view. Whole rows are selected.

#include "platform/core/GridData.h"
#include "platform/widgets/Widgets.h"

#include <functional>
#include <string>
#include <vector>

class TStringGrid : public TControl {
public:
    TStringGrid(int colCount, int rowCount, TControl* parent = nullptr);

    TStringGridData& Data() { return data_; }
    const TStringGridData& Data() const { return data_; }

    int RowCount() const { return data_.RowCount(); }
    void SetRowCount(int rows) { data_.SetRowCount(rows); }
    int ColCount() const { return data_.ColCount(); }
    int FixedRows() const { return data_.FixedRows(); }
    void SetFixedRows(int fixed) { data_.SetFixedRows(fixed); }
    int Row() const { return data_.Row(); }
    // Moving the current row from the program reports no click.
    void SetRow(int row) { data_.SetRow(row); }
    const std::string& Cell(int col, int row) const { return data_.Cell(col, row); }
    void SetCell(int col, int row, std::string text) { data_.SetCell(col, row, std::move(text)); }

    // Column widths in pixels; the user may change them by dragging.
    void SetColWidths(const std::vector<int>& widths);
    int ColWidth(int column) const;
    // How a column's cells and header sit on screen; their texts stay as they are.
    void SetColumnAlignment(int column, TAlignment alignment);
    TAlignment ColumnAlignment(int column) const;
    void SetRowHeight(int height);
    int RowHeight() const { return rowHeight_; }
    // Keeps the columns within the view's width whatever its size and scroll
    // bar, so that no other column is ever cut: the first flexible column
    // takes the width the view gains, and the flexible columns give up, in
    // turn, the width it lacks. The other columns are kept at least as wide
    // as their widest text.
    void SetFlexibleColumns(std::vector<int> columns);

    // Brings the view up to date with the cells at once (it otherwise follows
    // on the next pass of the event loop).
    void Sync();

    // The user selected a row with the mouse or moved the current row by keyboard.
    std::function<void()> OnClick;
    // The user double-clicked a row or pressed Enter on the current one.
    std::function<void()> OnDblClick;
    // The user clicked a column's header; header clicks are off without it.
    std::function<void(int column)> OnHeaderClick;

    // The toolkit side: the user made row current (a grid row, 1 and up
    // with a fixed row); click tells whether that is a click.
    void NativeRowChosen(int row, bool click);
    // The toolkit side: a double click on a cell, or Enter on the current row.
    void NativeDblClicked();
    // The toolkit side: the view now shows the cells as they are (at the end
    // of a Sync), or the width its columns share changed.
    void NativeSynced();
    void NativeViewResized();

private:
    // Measured by the toolkit side: the width a cell adds to its text (the
    // margins on both sides and the grid line), and the width the columns
    // share (the view's inside, less a vertical scroll bar it shows).
    int NativeCellPadding() const;
    int NativeViewWidth() const;
    int textWidth(int column) const;
    void fitColumns();

    TStringGridData data_;
    std::vector<TAlignment> alignments_;
    int rowHeight_ = 15;
    std::vector<int> flexible_;
    std::vector<int> textWidths_; // per column, from the cells at the last Sync
    bool fitting_ = false;
};
