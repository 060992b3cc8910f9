#pragma once

// Thin layer classes over Qt widgets for the control kinds the settings file
// stores. The component name is the widget's objectName.

#include "platform/core/Controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QGridLayout;

std::string ComponentName(const QObject* object);

class TCheckBox : public QCheckBox, public ICheckBox {
public:
    explicit TCheckBox(QWidget* parent = nullptr) : QCheckBox(parent) {}
    std::string Name() const override { return ComponentName(this); }
    bool Checked() const override { return isChecked(); }
    void SetChecked(bool checked) override { setChecked(checked); }
};

class TRadioGroup : public QGroupBox, public IRadioGroup {
public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    std::string Name() const override { return ComponentName(this); }

    void SetItems(const std::vector<std::string>& items);
    // Items fill the columns top to bottom, then left to right.
    void SetColumns(int columns);
    int ItemCount() const { return static_cast<int>(buttons_.size()); }
    int ItemIndex() const override { return index_; }
    // Clamps to -1 .. count - 1; a change to another item runs OnClick, as a
    // user's click does. An unchanged index or no item runs nothing.
    void SetItemIndex(int index) override;

    std::function<void()> OnClick;
    QAbstractButton* Button(int index) const {
        return buttons_.at(static_cast<std::size_t>(index));
    }

private:
    void showIndex();

    QButtonGroup* group_;
    void arrange();

    QGridLayout* layout_;
    int columns_ = 1;
    std::vector<QAbstractButton*> buttons_;
    int index_ = -1;
    bool updating_ = false;
};
