#pragma once

// Thin layer classes over Qt widgets for the control kinds the settings file
// stores. The component name is the widget's objectName.

#include "platform/core/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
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

// An edit-like control on a QLineEdit; Qt's own modified flag is the one the
// settings file consults.
template <class Kind> class TLineEditControl : public QLineEdit, public Kind {
public:
    explicit TLineEditControl(QWidget* parent = nullptr) : QLineEdit(parent) {}
    std::string Name() const override { return ComponentName(this); }
    std::string Text() const override;
    void SetText(const std::string& text) override;
    bool Modified() const override { return isModified(); }
    void SetModified(bool modified) override { setModified(modified); }
};

using TEdit = TLineEditControl<IEdit>;

class TMaskEdit : public TLineEditControl<IMaskEdit> {
public:
    explicit TMaskEdit(QWidget* parent = nullptr) : TLineEditControl(parent) {}
    void SetEditMask(const std::string& mask);
};

// An edit with a caption label of its own.
class TLabeledEdit : public TLineEditControl<ILabeledEdit> {
public:
    explicit TLabeledEdit(QWidget* parent = nullptr);
    QLabel* EditLabel() const { return label_; }

private:
    QLabel* label_;
};

class TComboBox : public QComboBox, public IComboBox {
public:
    explicit TComboBox(QWidget* parent = nullptr);
    std::string Name() const override { return ComponentName(this); }
    std::string Text() const override;
    void SetText(const std::string& text) override;
    TStringList Items() const override;
    void SetItems(const TStringList& items) override;
    int ItemIndex() const override { return currentIndex(); }
    void SetItemIndex(int index) override;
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
