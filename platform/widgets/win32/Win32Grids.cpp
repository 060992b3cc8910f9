// The string grid on a virtual report-mode ListView: the list asks for each
// shown cell's text (LVN_GETDISPINFO) from the grid's own cell store; the
// fixed row is the header.

#include "Win32Native.h"
#include "Win32Text.h"

#include "platform/widgets/Forms.h"
#include "platform/widgets/Grids.h"

#include <commctrl.h>

namespace {

// Shows a string grid's cells in a list view that holds no text itself and asks for each cell as
// it draws. Changes to the data queue one Sync, which brings columns, headers, row count and
// current row in line with the grid. In the other direction, gridProc sees keys and resizing
// first, and Notify turns the list's notifications into calls on the grid. List items count from
// the first row below the header, so shownFixed is added or taken away at each crossing.
struct GridNative : TNativeControl {
    TStringGrid* grid = nullptr;
    // Set while a Sync is queued, so that a burst of changes causes a single one.
    bool syncPending = false;
    // Mutes LVN_ITEMCHANGED while Sync itself moves the focus, so the grid does not take that for
    // a choice by the user.
    bool syncing = false;
    // True while the list handles a key press; row changes sent during that time pass it on to the
    // grid.
    bool inKey = false;
    // At most 1, even if the grid has more fixed rows, because the list has one header.
    int shownFixed = 0;
    // How many columns the list has now, which may differ from the grid's count until the next
    // Sync.
    int shownCols = 0;
    std::vector<int> widths; // logical, for columns still to come
    std::wstring buffer;
    HIMAGELIST rowHeight = nullptr;

    ~GridNative() override {
        if (rowHeight)
            ::ImageList_Destroy(rowHeight);
    }

    bool Notify(NMHDR* header, LRESULT& result) override {
        switch (header->code) {
        case LVN_GETDISPINFOW: {
            auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
            if (info->item.mask & LVIF_TEXT) {
                // With a header, item 4 is grid row 5. The copy below cuts the text to the list's
                // buffer, its ending zero included.
                buffer = Widen(grid->Cell(info->item.iSubItem, info->item.iItem + shownFixed));
                ::lstrcpynW(info->item.pszText, buffer.c_str(), info->item.cchTextMax);
            }
            return true;
        }
        case LVN_ODFINDITEMW:
            result = -1; // typing never jumps to a row
            return true;
        case LVN_ITEMCHANGED: {
            const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
            // Only an item that gains the focus counts; losing it and changes to the selection
            // alone are passed over. An index of -1 stands for all items at once.
            if (!syncing && change->iItem >= 0 && (change->uNewState & LVIS_FOCUSED) &&
                !(change->uOldState & LVIS_FOCUSED))
                grid->NativeRowChosen(change->iItem + shownFixed, inKey);
            return true;
        }
        case NM_CLICK: {
            const auto* click = reinterpret_cast<NMITEMACTIVATE*>(header);
            // Clicking the row that already has the focus causes no item change, so this is the
            // only report of it. A click below the last row has index -1.
            if (click->iItem >= 0)
                grid->NativeRowChosen(grid->Row(), true);
            return true;
        }
        case NM_DBLCLK:
            if (reinterpret_cast<NMITEMACTIVATE*>(header)->iItem >= 0)
                grid->NativeDblClicked();
            return true;
        case LVN_COLUMNCLICK: {
            const int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
            if (grid->OnHeaderClick)
                Guard([&] { grid->OnHeaderClick(column); });
            return true;
        }
        default:
            return false;
        }
    }

    void Sync() {
        // Cleared first, so a change made while this runs can queue another Sync.
        syncPending = false;
        syncing = true;
        HWND list = hwnd;
        shownFixed = grid->FixedRows() > 0 ? 1 : 0;
        // Columns are added or removed only at the end, which leaves the widths of the others as
        // the user dragged them.
        while (shownCols < grid->ColCount()) {
            LVCOLUMNW column{};
            column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_FMT;
            const std::size_t c = static_cast<std::size_t>(shownCols);
            column.cx = Scale(list, c < widths.size() ? widths[c] : 64);
            column.pszText = const_cast<wchar_t*>(L"");
            ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(shownCols),
                           reinterpret_cast<LPARAM>(&column));
            ++shownCols;
        }
        // The count drops before the call, so going from 5 to 3 deletes columns 4 and 3.
        while (shownCols > grid->ColCount())
            ::SendMessageW(list, LVM_DELETECOLUMN, static_cast<WPARAM>(--shownCols), 0);
        // Headers and alignment are set again for every column, as a change of data may have
        // touched any of them.
        for (int c = 0; c < shownCols; ++c) {
            std::wstring text = shownFixed ? Widen(grid->Cell(c, 0)) : std::wstring();
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_FMT;
            column.pszText = text.data();
            const TAlignment alignment = grid->ColumnAlignment(c);
            column.fmt = alignment == TAlignment::Right    ? LVCFMT_RIGHT
                         : alignment == TAlignment::Center ? LVCFMT_CENTER
                                                           : LVCFMT_LEFT;
            ::SendMessageW(list, LVM_SETCOLUMNW, static_cast<WPARAM>(c),
                           reinterpret_cast<LPARAM>(&column));
        }
        LONG_PTR style = ::GetWindowLongPtrW(list, GWL_STYLE);
        const LONG_PTR wanted =
            shownFixed ? style & ~LVS_NOCOLUMNHEADER : style | LVS_NOCOLUMNHEADER;
        // The style is written only when the header has to appear or vanish.
        if (wanted != style)
            ::SetWindowLongPtrW(list, GWL_STYLE, wanted);
        ::SendMessageW(list, LVM_SETITEMCOUNT,
                       static_cast<WPARAM>(std::max(0, grid->RowCount() - shownFixed)),
                       LVSICF_NOSCROLL);
        ::InvalidateRect(list, nullptr, FALSE);
        grid->NativeSynced();
        // The row is read after NativeSynced, so a change made there is seen. With a header, grid
        // row 0 gives -1 and selects nothing.
        const int current = grid->Row() - shownFixed;
        if (current >= 0 && current < grid->RowCount() - shownFixed) {
            // Index -1 addresses all items, which clears the old focus and selection before the
            // current row gets them.
            LVITEMW none{};
            none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(&none));
            LVITEMW item{};
            item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            item.state = LVIS_SELECTED | LVIS_FOCUSED;
            ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(current),
                           reinterpret_cast<LPARAM>(&item));
            ::SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(current), FALSE);
        }
        // Stays set until here, because the list sends its notifications from within the calls
        // above.
        syncing = false;
    }
};

LRESULT CALLBACK gridProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* native = static_cast<GridNative*>(NativeOf(*ControlOf(hwnd)));
    // Enter on a current row is the grid's double-click, where it has one;
    // the dialog manager would otherwise take it for the default button.
    const bool enterOpens = native->grid->OnDblClick && native->grid->Row() >= native->shownFixed &&
                            native->grid->RowCount() > native->shownFixed;
    // The dialog manager asks the focused control before it takes Enter. This answer makes it
    // deliver the key, which then arrives as WM_KEYDOWN below.
    if (message == WM_GETDLGCODE && enterOpens && lParam &&
        reinterpret_cast<const MSG*>(lParam)->message == WM_KEYDOWN &&
        reinterpret_cast<const MSG*>(lParam)->wParam == VK_RETURN)
        return DLGC_WANTMESSAGE;
    if (message == WM_KEYDOWN && wParam == VK_RETURN && enterOpens) {
        native->grid->NativeDblClicked();
        return 0;
    }
    if (message == WM_KEYDOWN) {
        // The list sends its item changes before CallWindowProcW returns, so the flag covers
        // exactly those this key causes.
        native->inKey = true;
        const LRESULT result = ::CallWindowProcW(native->previous, hwnd, message, wParam, lParam);
        native->inKey = false;
        return result;
    }
    // The list handles the new size first, so that the grid then measures the updated client area.
    const LRESULT result = ::CallWindowProcW(native->previous, hwnd, message, wParam, lParam);
    if (message == WM_SIZE)
        native->grid->NativeViewResized();
    return result;
}

GridNative* gridOf(const TStringGrid& grid) {
    return static_cast<GridNative*>(NativeOf(grid));
}

} // namespace

// Builds the list, then hooks gridProc in. The grid pointer must be set before that, since the
// procedure reads it for every message.
TStringGrid::TStringGrid(int colCount, int rowCount, TControl* parent)
    : TControl(parent), data_(colCount, rowCount) {
    HWND hwnd = MakeChild(this, WC_LISTVIEWW,
                          LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                              WS_TABSTOP | WS_VSCROLL | WS_HSCROLL,
                          WS_EX_CLIENTEDGE);
    ::SendMessageW(hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
    auto* native = Adopt<GridNative>(this, hwnd);
    native->grid = this;
    native->previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gridProc)));
    SetNative(native);
    RegisterControl(this);
    // Must follow SetNative, because gridOf looks the native object up.
    SetRowHeight(rowHeight_);
    // A hundred cell changes in one handler lead to one queued Sync, not a hundred.
    data_.OnChange = [native] {
        if (native->syncPending)
            return;
        native->syncPending = true;
        PostCall(native->alive, [native] { native->Sync(); });
    };
    // Called directly, so the list has its columns and rows as soon as the grid exists.
    native->Sync();
}

// Widths are kept even for columns the list does not have yet; Sync uses them when it adds those.
// A list shorter than the column count leaves the rest unchanged.
void TStringGrid::SetColWidths(const std::vector<int>& widths) {
    GridNative* native = gridOf(*this);
    for (std::size_t c = 0; c < widths.size(); ++c) {
        if (c >= native->widths.size())
            native->widths.resize(c + 1, 64);
        native->widths[c] = widths[c];
        if (static_cast<int>(c) < native->shownCols)
            ::SendMessageW(native->hwnd, LVM_SETCOLUMNWIDTH, c, Scale(native->hwnd, widths[c]));
    }
}

// For a shown column this asks the list, so a width the user dragged is included. Otherwise the
// stored width counts, or 64, the same default Sync uses.
int TStringGrid::ColWidth(int column) const {
    GridNative* native = gridOf(*this);
    if (column < native->shownCols)
        return Unscale(native->hwnd, static_cast<int>(::SendMessageW(
                                         native->hwnd, LVM_GETCOLUMNWIDTH, column, 0)));
    return column < static_cast<int>(native->widths.size())
               ? native->widths[static_cast<std::size_t>(column)]
               : 64;
}

void TStringGrid::SetRowHeight(int height) {
    rowHeight_ = height;
    GridNative* native = gridOf(*this);
    // A list view's rows are as high as its small images.
    if (native->rowHeight)
        ::ImageList_Destroy(native->rowHeight);
    // The images are never drawn; only their height matters, so the width is 1 and the list stays
    // empty.
    native->rowHeight = ::ImageList_Create(1, Scale(native->hwnd, height), ILC_COLOR, 0, 1);
    ::SendMessageW(native->hwnd, LVM_SETIMAGELIST, LVSIL_SMALL,
                   reinterpret_cast<LPARAM>(native->rowHeight));
}

// Updates at once. A call already queued by OnChange is not withdrawn and repeats the work later.
void TStringGrid::Sync() {
    gridOf(*this)->Sync();
}

int TStringGrid::NativeCellPadding() const {
    // The list view's text margins on both sides of a cell, and the grid line.
    return 2 * 6 + 1;
}

int TStringGrid::NativeViewWidth() const {
    // The client area leaves out a vertical scroll bar the list shows.
    RECT client{};
    ::GetClientRect(gridOf(*this)->hwnd, &client);
    // Converted back to logical units, the same ones ColWidth returns.
    return Unscale(gridOf(*this)->hwnd, static_cast<int>(client.right - client.left));
}
