#pragma once

// The controls the settings file stores: check boxes and radio groups.

#include "platform/core/Controls.h"
#include "platform/widgets/Widgets.h"

#include <functional>
#include <string>
#include <vector>

class TCheckBox : public TControl, public ICheckBox {
public:
    explicit TCheckBox(TControl* parent = nullptr);
    std::string Name() const override { return TComponent::Name(); }
    bool Checked() const override { return isChecked(); }
    void SetChecked(bool checked) override { setChecked(checked); }
    bool isChecked() const;
    // From the program: runs no handler.
    void setChecked(bool checked);
    std::string text() const;
    void setText(const std::string& text);
    // The user ticked or unticked the box.
    std::function<void()> OnClick;
};

// One button of a radio group; the group handles its clicks.
class TRadioButton : public TControl {
public:
    TRadioButton(TControl* parent, const std::string& caption);
    bool isChecked() const;
    std::string text() const;

private:
    friend class TRadioGroup;
    void setChecked(bool checked);
};

class TRadioGroup : public TControl, public IRadioGroup {
public:
    explicit TRadioGroup(TControl* parent = nullptr);
    std::string Name() const override { return TComponent::Name(); }

    // The caption on the group's frame.
    std::string title() const;
    void setTitle(const std::string& title);
    void SetItems(const std::vector<std::string>& items);
    // Items fill the columns top to bottom, then left to right.
    void SetColumns(int columns);
    int ItemCount() const { return static_cast<int>(buttons_.size()); }
    int ItemIndex() const override { return index_; }
    // Clamps to -1 .. count - 1; a change to another item runs OnClick, as a
    // user's click does. An unchanged index or no item runs nothing.
    void SetItemIndex(int index) override;

    std::function<void()> OnClick;
    TRadioButton* Button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

    // The toolkit side: the user checked button index; the group was resized.
    void NativeChosen(int index);
    void NativeResized() { arrange(); }

private:
    void showIndex();
    void arrange();

    std::vector<TRadioButton*> buttons_;
    int columns_ = 1;
    int index_ = -1;
};
