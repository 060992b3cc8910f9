#pragma once

// The text viewer window: shows a report and lets the user search it without
// regard to the case of a to z, select it and copy it. It never changes the
// text it shows.

#include "platform/widgets/Memo.h"
#include "platform/widgets/Widgets.h"

#include <cstdint>
#include <string>

class TContentForm : public TForm {
public:
    TContentForm();

    TMemo* Memo1;
    TButton* Button1; // Select All
    TButton* Button2; // Copy to Clipboard
    TButton* Button3; // Find
    TButton* Button4; // Find Next
    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    TLabel* Label4;

    void FormShow();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Memo1KeyPress(char& key);
    void Memo1MouseDown();

    // Shows the window; one already visible only comes to the front.
    void Show();
    // The window's width including its frame, as the reports set it.
    void SetWidth(int width);
    int Width() const;

    // The search state, shared by every report shown in the window.
    std::string SearchText;
    std::int32_t SearchPos = 0;

protected:
    bool KeyDown(TKey key, TShiftState shift) override; // Esc closes

private:
    void LoadLayout(); // forms/
    void UpdateButtons();
    void selectMatch(std::int32_t position);
};

extern TContentForm* ContentForm;
