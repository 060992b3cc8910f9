#pragma once

// What the settings file needs to know of a window's controls, without any
// widget: each control kind that can be stored and restored is an interface
// that the widget layer implements.

#include <string>

class IComponent {
public:
    virtual ~IComponent() = default;
    virtual std::string Name() const = 0;
};

class ICheckBox : public virtual IComponent {
public:
    virtual bool Checked() const = 0;
    virtual void SetChecked(bool checked) = 0;
};

// Setting the index keeps it within -1 to the item count - 1 and runs the
// group's click handler when it changes to another item.
class IRadioGroup : public virtual IComponent {
public:
    virtual int ItemIndex() const = 0;
    virtual void SetItemIndex(int index) = 0;
};
