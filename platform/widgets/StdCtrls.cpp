/*
 * Keeps a radio group's buttons, its stored index and the checks on screen in step. Choices by the
 * program and by the user come in separately; both store the index and refresh the checks before
 * OnClick runs.
 */
#include "StdCtrls.h"

#include "Forms.h"

#include <algorithm>

void TRadioGroup::SetItems(const std::vector<std::string>& items) {
    for (TRadioButton* button : buttons_)
        delete button;
    buttons_.clear();
    for (const std::string& item : items)
        buttons_.push_back(new TRadioButton(this, item));
    arrange();
    // With no items the count less one is -1, which is no choice; index 4 over three items becomes
    // 2, without running OnClick.
    index_ = std::min(index_, ItemCount() - 1);
    showIndex();
}

void TRadioGroup::SetColumns(int columns) {
    columns_ = std::max(columns, 1);
    arrange();
}

void TRadioGroup::showIndex() {
    // The unchecked first: no moment with two buttons checked.
    for (int i = 0; i < ItemCount(); ++i)
        if (i != index_)
            buttons_[static_cast<std::size_t>(i)]->setChecked(false);
    if (index_ >= 0)
        buttons_[static_cast<std::size_t>(index_)]->setChecked(true);
}

void TRadioGroup::SetItemIndex(int index) {
    index = std::clamp(index, -1, ItemCount() - 1);
    if (index == index_)
        return;
    index_ = index;
    showIndex();
    if (index_ >= 0 && OnClick)
        OnClick();
}

void TRadioGroup::NativeChosen(int index) {
    if (index == index_ || index < 0 || index >= ItemCount()) {
        showIndex(); // the toolkit's own checking stays in step
        return;
    }
    index_ = index;
    showIndex();
    RunHandler(OnClick);
}
