#pragma once

// Starts the main window as the program does, with a scripted command line
// and scripted dialogs (offscreen on Qt, under Wine's null driver on Win32).

#include "platform/core/Process.h"
#include "shell/Startup.h"
#include "testkit/Driver.h"
#include "testkit/Scratch.h"
#include "testkit/ScriptedDialogs.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#ifndef ZELMORA_SOURCE_DIR
#error "ZELMORA_SOURCE_DIR must name the source tree"
#endif

inline std::string SampleProject() {
    return std::string(ZELMORA_SOURCE_DIR) + "/examples/Conveyor/Conveyor.mcpds";
}

// Copies the sample project into folder, so a test may change its files.
inline std::string CopySampleProject(const std::string& folder) {
    const std::string from = std::string(ZELMORA_SOURCE_DIR) + "/examples/Conveyor/Conveyor";
    for (const char* ext : {".mcpds", ".lst", ".log"})
        WriteFile(folder + "/Conveyor" + ext, ReadFile(from + ext));
    return folder + "/Conveyor.mcpds";
}

// A grid's column below its header row.
inline std::vector<std::string> GridColumn(const TStringGrid& grid, int c) {
    std::vector<std::string> cells;
    for (int r = 1; r < grid.RowCount(); ++r)
        cells.push_back(grid.Cell(c, r));
    return cells;
}

// Everything a reload shows: every cell of both grids and every result label.
inline std::vector<std::string> ShownResults(const TForm1& f) {
    std::vector<std::string> all;
    for (const TStringGrid* grid : {f.ModuleStringGrid, f.StringGrid1})
        for (int r = 0; r < grid->RowCount(); ++r)
            for (int c = 0; c < grid->ColCount(); ++c)
                all.push_back(grid->Cell(c, r));
    for (const TLabel* label : {f.Label5, f.Label6, f.Label7, f.Label9, f.Label10})
        all.push_back(label->Name() + "=" + label->Caption());
    return all;
}

// The window is idle: nothing busy, default cursor, no status, inputs enabled.
inline void ExpectIdle(TForm1& f) {
    EXPECT_FALSE(f.Busy());
    EXPECT_EQ(Screen.Cursor(), TCursor::crDefault);
    EXPECT_EQ(f.Label1->Caption(), "");
    for (TControl* input : std::initializer_list<TControl*>{
             f.ReloadButton, f.ModuleStringGrid, f.StringGrid1, f.RadioGroup1, f.RadioGroup2})
        EXPECT_TRUE(input->isEnabled()) << input->objectName();
}

// A click on a radio button's circle, where it takes the click.
inline void Choose(TRadioGroup& group, int index) {
    TRadioButton* button = group.Button(index);
    driver::ClickAt(*button, {8, button->height() / 2});
}

class MainWindowTest : public ::testing::Test {
protected:
    // Every test starts without a settings file of an earlier one.
    MainWindowTest() { std::remove(DefaultIniFileName.c_str()); }

    ScriptedDialogsScope dialogs;
    std::unique_ptr<ZelmoraWindows> windows;
    TForm1* form = nullptr;
    TContentForm* viewer = nullptr;

    void Create(const std::string& arguments) {
        Application.SetTitle("Zelmora");
        SetCommandLine("\"/usr/bin/zelmora\"" + (arguments.empty() ? "" : " " + arguments));
        windows = std::make_unique<ZelmoraWindows>();
        form = &windows->Main();
        viewer = &windows->Viewer();
    }

    // Creates and shows the window and waits until the first reload is over.
    void Start(const std::string& arguments) {
        Create(arguments);
        windows->ShowAndWaitForFirstReload(5000);
    }

    template <class Condition> static bool WaitUntil(Condition done, int ms = 5000) {
        return driver::WaitUntil(done, ms);
    }

    void TearDown() override {
        windows.reset();
        form = nullptr;
        viewer = nullptr;
    }
};
