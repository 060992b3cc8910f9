#include "StdCtrls.h"

#include "Forms.h"
#include "QtText.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <algorithm>

std::string ComponentName(const QObject* object) {
    return object->objectName().toStdString();
}

TRadioGroup::TRadioGroup(QWidget* parent)
    : QGroupBox(parent), group_(new QButtonGroup(this)), layout_(new QGridLayout(this)) {
    layout_->setContentsMargins(8, 4, 8, 4);
    layout_->setSpacing(0);
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (updating_ || !checked || id == index_)
            return;
        index_ = id;
        Guard([this] {
            if (OnClick)
                OnClick();
        });
    });
}

void TRadioGroup::SetItems(const std::vector<std::string>& items) {
    for (QAbstractButton* button : buttons_) {
        group_->removeButton(button);
        delete button;
    }
    buttons_.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(ToQ(items[i]), this);
        group_->addButton(button, static_cast<int>(i));
        buttons_.push_back(button);
    }
    arrange();
    index_ = std::min(index_, ItemCount() - 1);
    showIndex();
}

void TRadioGroup::SetColumns(int columns) {
    columns_ = std::max(columns, 1);
    arrange();
}

void TRadioGroup::arrange() {
    for (QAbstractButton* button : buttons_)
        layout_->removeWidget(button);
    const int count = ItemCount();
    const int rows = std::max(1, (count + columns_ - 1) / columns_);
    for (int i = 0; i < count; ++i)
        layout_->addWidget(buttons_[static_cast<std::size_t>(i)], i % rows, i / rows);
}

void TRadioGroup::showIndex() {
    updating_ = true;
    if (index_ < 0) {
        group_->setExclusive(false);
        for (QAbstractButton* button : buttons_)
            button->setChecked(false);
        group_->setExclusive(true);
    } else {
        buttons_[static_cast<std::size_t>(index_)]->setChecked(true);
    }
    updating_ = false;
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
