#pragma once

// What the settings file needs to know of a window's controls, without any
// widget: each control kind that can be stored and restored is an interface
// that the widget layer implements.

#include "Classes.h"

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

// The text of an edit-like control and whether the user changed it since it
// was last loaded or saved.
class IEditText : public virtual IComponent {
public:
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual bool Modified() const = 0;
    virtual void SetModified(bool modified) = 0;
};

// Three distinct control kinds that store the same way.
class IEdit : public IEditText {};
class IMaskEdit : public IEditText {};
class ILabeledEdit : public IEditText {};

class IComboBox : public virtual IComponent {
public:
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual TStringList Items() const = 0;
    virtual void SetItems(const TStringList& items) = 0;
    virtual int ItemIndex() const = 0;
    virtual void SetItemIndex(int index) = 0;
};

// Setting the index keeps it within -1 to the item count - 1 and runs the
// group's click handler when it changes to another item.
class IRadioGroup : public virtual IComponent {
public:
    virtual int ItemIndex() const = 0;
    virtual void SetItemIndex(int index) = 0;
};
