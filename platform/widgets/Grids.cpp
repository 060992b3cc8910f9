#include "Grids.h"

#include "Forms.h"
#include "QtText.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

TStringGridModel::TStringGridModel(TStringGridData& data, QObject* parent)
    : QAbstractTableModel(parent), data_(data) {
    Publish();
}

int TStringGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_ - shownFixed_;
}

int TStringGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownCols_;
}

void TStringGridModel::SetColumnAlignment(int column, Qt::Alignment alignment) {
    if (column >= static_cast<int>(alignments_.size()))
        alignments_.resize(static_cast<std::size_t>(column) + 1, Qt::AlignLeft);
    alignments_[static_cast<std::size_t>(column)] = alignment;
}

QVariant TStringGridModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::TextAlignmentRole && index.isValid() &&
        index.column() < static_cast<int>(alignments_.size()))
        return QVariant::fromValue(alignments_[static_cast<std::size_t>(index.column())] |
                                   Qt::AlignVCenter);
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // Cells outside the data (between a change and its publication) read empty.
    return ToQ(data_.Cell(index.column(), GridRow(index.row())));
}

QVariant TStringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::TextAlignmentRole && orientation == Qt::Horizontal &&
        section < static_cast<int>(alignments_.size()))
        return QVariant::fromValue(alignments_[static_cast<std::size_t>(section)] |
                                   Qt::AlignVCenter);
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || shownFixed_ == 0)
        return {};
    return ToQ(data_.Cell(section, 0));
}

Qt::ItemFlags TStringGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TStringGridModel::Publish() {
    beginResetModel();
    shownRows_ = data_.RowCount();
    shownCols_ = data_.ColCount();
    shownFixed_ = data_.FixedRows() > 0 ? 1 : 0;
    endResetModel();
}

TStringGrid::TStringGrid(int colCount, int rowCount, QWidget* parent)
    : QTableView(parent), data_(colCount, rowCount), model_(data_) {
    setModel(&model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (OnHeaderClick)
            Guard([&] { OnHeaderClick(column); });
    });
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    SetRowHeight(rowHeight_);
    data_.OnChange = [this] { dataChanged(); };
    // Tab moves the focus to the next control, not to the next cell.
    setTabKeyNavigation(false);
    Sync();
}

void TStringGrid::SetColWidths(const std::vector<int>& widths) {
    for (std::size_t c = 0; c < widths.size(); ++c)
        horizontalHeader()->resizeSection(static_cast<int>(c), widths[c]);
}

void TStringGrid::SetRowHeight(int height) {
    rowHeight_ = height;
    verticalHeader()->setDefaultSectionSize(height);
    horizontalHeader()->setFixedHeight(height + 2);
}

void TStringGrid::dataChanged() {
    if (syncPending_)
        return;
    syncPending_ = true;
    QTimer::singleShot(0, this, [this] { Sync(); });
}

void TStringGrid::Sync() {
    syncPending_ = false;
    syncing_ = true;
    std::vector<int> widths;
    for (int c = 0; c < model_.columnCount(); ++c)
        widths.push_back(horizontalHeader()->sectionSize(c));
    model_.Publish();
    SetColWidths(widths); // a reset keeps the widths the user gave the columns
    horizontalHeader()->setVisible(model_.ShownFixedRows() > 0);
    const int modelRow = model_.ModelRow(data_.Row());
    if (modelRow >= 0 && modelRow < model_.rowCount()) {
        QModelIndex current = model_.index(modelRow, 0);
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
        scrollTo(current);
    }
    syncing_ = false;
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
    if (OnDblClick && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        currentIndex().isValid()) {
        Guard(OnDblClick);
        return;
    }
    inKey_ = true;
    QTableView::keyPressEvent(event);
    inKey_ = false;
}

void TStringGrid::mousePressEvent(QMouseEvent* event) {
    pressedOnCell_ = indexAt(event->position().toPoint()).isValid();
    QTableView::mousePressEvent(event);
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    // A press and release on one cell, or a drag from a cell to another row,
    // is one click on the row now current.
    if (event->button() == Qt::LeftButton && pressedOnCell_ && currentIndex().isValid())
        click();
    pressedOnCell_ = false;
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (OnDblClick && event->button() == Qt::LeftButton &&
        indexAt(event->position().toPoint()).isValid())
        Guard(OnDblClick);
}

void TStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (syncing_ || !current.isValid())
        return;
    const int row = model_.GridRow(current.row());
    if (row != data_.Row() && row < data_.RowCount()) {
        auto keep = std::move(data_.OnChange); // the view already shows it
        data_.SetRow(row);
        data_.OnChange = std::move(keep);
    }
    if (inKey_)
        click();
}

void TStringGrid::click() {
    if (OnClick)
        Guard(OnClick);
}
