#pragma once

// The string grid: its cells live in a TStringGridData and are shown through
// one table model, never through an item object per cell. While the grid has
// a fixed row, row 0 is shown as the column header, always in view.

#include "platform/core/Controls.h"
#include "platform/core/GridData.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <string>
#include <vector>

class TStringGridModel : public QAbstractTableModel {
public:
    explicit TStringGridModel(TStringGridData& data, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Grid row of a model row and back (-1 for none).
    int GridRow(int modelRow) const { return modelRow + shownFixed_; }
    int ModelRow(int gridRow) const { return gridRow - shownFixed_; }
    int ShownFixedRows() const { return shownFixed_; }

    // Publishes the data's current shape and content to the views.
    void Publish();

    void SetColumnAlignment(int column, Qt::Alignment alignment);

private:
    TStringGridData& data_;
    std::vector<Qt::Alignment> alignments_;
    int shownRows_ = 0;
    int shownCols_ = 0;
    int shownFixed_ = 0;
};

class TStringGrid : public QTableView, public IComponent {
public:
    TStringGrid(int colCount, int rowCount, QWidget* parent = nullptr);
    std::string Name() const override { return objectName().toStdString(); }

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

    void SetColWidths(const std::vector<int>& widths);
    // How a column's cells sit on screen; their texts stay as they are.
    void SetColumnAlignment(int column, Qt::Alignment alignment) {
        model_.SetColumnAlignment(column, alignment);
    }
    void SetRowHeight(int height);

    // Brings the view up to date with the cells at once (it otherwise follows
    // on the next pass of the event loop).
    void Sync();

    // The user selected a row with the mouse or moved the current row by keyboard.
    std::function<void()> OnClick;
    // The user double-clicked a row or pressed Enter on the current one.
    std::function<void()> OnDblClick;
    // The user clicked a column's header; header clicks are off without it.
    std::function<void(int column)> OnHeaderClick;

    // Typing never jumps to a row: the grids have no keyboard search.
    void keyboardSearch(const QString&) override {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void dataChanged();
    void click();

    TStringGridData data_;
    TStringGridModel model_;
    bool syncPending_ = false;
    bool syncing_ = false;
    bool inKey_ = false;
    bool pressedOnCell_ = false;
    int rowHeight_ = 15;
};
