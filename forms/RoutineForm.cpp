// Layout of the routine window.

#include "viewer/RoutineForm.h"

void TRoutineForm::LoadLayout() {
    setObjectName("RoutineForm");
    SetCaption("Routine");
    setFont(MakeFont("MS Sans Serif", 11));
    resize(760, 440);

    SizeLabel = new TLabel(this);
    SizeLabel->setObjectName("SizeLabel");
    SizeLabel->setFixedWidth(740);
    Place(SizeLabel, 8, 8, 740, 13);

    ListingMemo = new TMemo(this);
    ListingMemo->setObjectName("ListingMemo");
    ListingMemo->setFont(MakeFont("Courier New", 11));
    ListingMemo->SetWordWrap(false); // the code sizes stay in their column
    ListingMemo->SetScrollBars(true);
    // Takes up added width while the two grids keep theirs. Its right edge at 8 + 540 = 548 leaves
    // 8 pixels to the grids at 556.
    Place(ListingMemo, 8, 28, 540, 404, akLeft | akTop | akRight | akBottom);

    const int right = akRight | akTop;
    CallersGrid = new TStringGrid(1, 2, this);
    CallersGrid->setObjectName("CallersGrid");
    CallersGrid->SetFixedRows(1);
    CallersGrid->SetColWidths({190});
    Place(CallersGrid, 556, 28, 196, 198, right);
    CalleesGrid = new TStringGrid(1, 2, this);
    CalleesGrid->setObjectName("CalleesGrid");
    CalleesGrid->SetFixedRows(1);
    CalleesGrid->SetColWidths({190});
    // Unlike the grid above it, this one is also anchored to the bottom and grows with the
    // window's height; it ends level with the memo, 234 + 198 = 28 + 404 = 432.
    Place(CalleesGrid, 556, 234, 196, 198, right | akBottom);

    setTabOrder(ListingMemo, CallersGrid);
    setTabOrder(CallersGrid, CalleesGrid);
    FitMinimumSize();
}
