// The string grid on a QTableView over one table model.

#include "QtNative.h"
#include "QtText.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/Grids.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QTableView>
#include <QTimer>

namespace {
// Left is also the answer for any value other than Right and Center. The vertical part stays
// centred whatever the column asks for.
Qt::Alignment alignmentOf(TAlignment alignment) {
    switch (alignment) {
    case TAlignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TAlignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Takes cell text live from the grid but keeps its own copy of the shape, so the counts a view
// sees change only inside a reset. With a fixed row shown, grid row 0 becomes the horizontal
// header and model row 0 is grid row 1.
class QtGridModel : public QAbstractTableModel {
public:
    explicit QtGridModel(const TStringGrid& grid) : grid_(grid) { Publish(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // A valid parent means a question about children of a cell. A flat table has none, so the
        // answer must be 0.
        return parent.isValid() ? 0 : shownRows_ - shownFixed_;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : shownCols_;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::TextAlignmentRole && index.isValid())
            return QVariant::fromValue(alignmentOf(grid_.ColumnAlignment(index.column())));
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // Cells outside the data (between a change and its publication) read empty.
        return ToQ(grid_.Cell(index.column(), GridRow(index.row())));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role == Qt::TextAlignmentRole && orientation == Qt::Horizontal)
            return QVariant::fromValue(alignmentOf(grid_.ColumnAlignment(section)));
        // Only the horizontal header has text, and only while a fixed row is shown. Without one,
        // grid row 0 is an ordinary row and must not appear twice.
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || shownFixed_ == 0)
            return {};
        return ToQ(grid_.Cell(section, 0));
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // Grid row of a model row and back (-1 for none).
    int GridRow(int modelRow) const { return modelRow + shownFixed_; }
    // With the fixed row shown, grid row 3 gives 2 and grid row 0 gives -1. The result is not
    // checked against the row count, so callers test both ends.
    int ModelRow(int gridRow) const { return gridRow - shownFixed_; }
    int ShownFixedRows() const { return shownFixed_; }

    // Publishes the data's current shape and content to the views.
    void Publish() {
        // The shape may change only between these two calls. The reset makes the views drop their
        // indexes, current cell and selection, so Sync has to put the current row back afterwards.
        beginResetModel();
        shownRows_ = grid_.RowCount();
        shownCols_ = grid_.ColCount();
        // The view has room for one header row. A grid with two fixed rows shows the first as the
        // header and the second as the first ordinary row.
        shownFixed_ = grid_.FixedRows() > 0 ? 1 : 0;
        endResetModel();
    }

private:
    const TStringGrid& grid_;
    int shownRows_ = 0;
    int shownCols_ = 0;
    int shownFixed_ = 0;
};

// Ties the table view to its grid in both directions. Data changes come in through DataChanged and
// Sync, while keys and mouse actions go out through the grid's Native calls. The flags tell
// changes made by Sync from the user's, and key moves from mouse moves.
class QtGridView : public QTableView {
public:
    QtGridView(TStringGrid* grid, QWidget* parent)
        : QTableView(parent), grid_(grid), model_(*grid) {
        setModel(&model_);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::ContiguousSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setShowGrid(true);
        setWordWrap(false);
        setCornerButtonEnabled(false);
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Lowers the minimum that Qt takes from the style, which would otherwise override a
        // smaller height passed to SetRowHeight. The columns get the same treatment below.
        verticalHeader()->setMinimumSectionSize(1);
        horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        horizontalHeader()->setMinimumSectionSize(1);
        horizontalHeader()->setHighlightSections(false);
        horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        horizontalHeader()->setSectionsClickable(true);
        // The handler is looked up at each click, so it can be assigned or replaced after the view
        // is built.
        connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
            if (grid_->OnHeaderClick)
                Guard([&] { grid_->OnHeaderClick(column); });
        });
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Tab moves the focus to the next control, not to the next cell.
        setTabKeyNavigation(false);
    }

    void SetRowHeight(int height) {
        verticalHeader()->setDefaultSectionSize(height);
        // The header is two pixels taller than a row: a height of 18 gives a header of 20.
        horizontalHeader()->setFixedHeight(height + 2);
    }

    void DataChanged() {
        // Joins a burst of changes into one Sync: the first starts a zero timer, which fires once
        // control is back in the event loop, and the rest return here. Until then the model
        // reports the old shape. The timer is bound to this view, so it does not fire once the
        // view is gone.
        if (syncPending_)
            return;
        syncPending_ = true;
        QTimer::singleShot(0, this, [this] { Sync(); });
    }

    void Sync() {
        // Cleared first, so that a change made while the sync runs can schedule another one.
        syncPending_ = false;
        // Makes currentChanged ignore the moves caused by the reset and by selecting the row
        // below, which are not choices of the user.
        syncing_ = true;
        // The widths have to be read before Publish, because the reset rebuilds the header's
        // sections.
        std::vector<int> widths;
        for (int c = 0; c < model_.columnCount(); ++c)
            widths.push_back(horizontalHeader()->sectionSize(c));
        model_.Publish();
        // A reset keeps the widths the user gave the columns.
        for (std::size_t c = 0; c < widths.size(); ++c)
            horizontalHeader()->resizeSection(static_cast<int>(c), widths[c]);
        horizontalHeader()->setVisible(model_.ShownFixedRows() > 0);
        grid_->NativeSynced();
        // The reset dropped the current cell, so it is set again from the grid's own row. A row in
        // the header or beyond the data fails the range test and leaves no row selected.
        const int modelRow = model_.ModelRow(grid_->Row());
        if (modelRow >= 0 && modelRow < model_.rowCount()) {
            QModelIndex current = model_.index(modelRow, 0);
            selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
            scrollTo(current);
        }
        syncing_ = false;
    }

    // Typing never jumps to a row: the grids have no keyboard search.
    void keyboardSearch(const QString&) override {}

protected:
    bool viewportEvent(QEvent* event) override {
        // The viewport is watched rather than the whole view, because it also changes size when a
        // scroll bar comes or goes.
        if (event->type() == QEvent::Resize)
            grid_->NativeViewResized();
        return QTableView::viewportEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Return stands for a double click only when there is a handler and a current cell.
        // Otherwise the key takes Qt's usual path.
        if (grid_->OnDblClick &&
            (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            currentIndex().isValid()) {
            grid_->NativeDblClicked();
            return;
        }
        // The base handler moves the current cell before it returns, so currentChanged runs while
        // this flag is set and can report the move as made by key.
        inKey_ = true;
        QTableView::keyPressEvent(event);
        inKey_ = false;
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Remembered for the release, which by itself cannot tell whether the press began on a
        // cell or on empty space.
        pressedOnCell_ = indexAt(event->position().toPoint()).isValid();
        QTableView::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QTableView::mouseReleaseEvent(event);
        // A press and release on one cell, or a drag from a cell to another row,
        // is one click on the row now current.
        if (event->button() == Qt::LeftButton && pressedOnCell_ && currentIndex().isValid())
            grid_->NativeRowChosen(grid_->Row(), true);
        // A later release needs its own press on a cell before it counts as a click.
        pressedOnCell_ = false;
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QTableView::mouseDoubleClickEvent(event);
        if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
            grid_->NativeDblClicked();
    }
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        QTableView::currentChanged(current, previous);
        if (syncing_ || !current.isValid())
            return;
        // A move by key is passed on as a complete choice (true). A move by mouse passes false
        // here, and mouseReleaseEvent follows with true when the button goes up.
        grid_->NativeRowChosen(model_.GridRow(current.row()), inKey_);
    }

private:
    TStringGrid* grid_;
    QtGridModel model_;
    bool syncPending_ = false;
    bool syncing_ = false;
    bool inKey_ = false;
    bool pressedOnCell_ = false;
};
} // namespace

TStringGrid::TStringGrid(int colCount, int rowCount, TControl* parent)
    : TControl(parent), data_(colCount, rowCount) {
    auto* view = new QtGridView(this, parent ? NativeWidget(*parent) : nullptr);
    // The widget must be attached before the calls below, since Sync calls back into the grid.
    SetNative(AdoptWidget(this, view));
    view->SetRowHeight(rowHeight_);
    data_.OnChange = [view] { view->DataChanged(); };
    // Run directly, so the new grid has its shape and header at once instead of after a turn of
    // the event loop.
    view->Sync();
}

// Sets the leading columns only: those past the end of the list keep the width they have.
void TStringGrid::SetColWidths(const std::vector<int>& widths) {
    auto* view = NativeAs<QTableView>(*this);
    for (std::size_t c = 0; c < widths.size(); ++c)
        view->horizontalHeader()->resizeSection(static_cast<int>(c), widths[c]);
}

int TStringGrid::ColWidth(int column) const {
    return NativeAs<QTableView>(*this)->horizontalHeader()->sectionSize(column);
}

void TStringGrid::SetRowHeight(int height) {
    rowHeight_ = height;
    static_cast<QtGridView*>(NativeWidget(*this))->SetRowHeight(height);
}

int TStringGrid::NativeCellPadding() const {
    // The item view's text margin on both sides, and the grid line.
    const QWidget* view = NativeWidget(*this);
    // With a style metric of 2 the margin is 3, and the padding comes to 2 * 3 + 1 = 7 pixels.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return 2 * margin + 1;
}

int TStringGrid::NativeViewWidth() const {
    // The viewport is the area that shows cells, so the frame and a visible vertical scroll bar
    // are not counted.
    return NativeAs<QTableView>(*this)->viewport()->width();
}

// Brings the view up to date at once, without waiting for the timer that DataChanged starts.
void TStringGrid::Sync() {
    static_cast<QtGridView*>(NativeWidget(*this))->Sync();
}
