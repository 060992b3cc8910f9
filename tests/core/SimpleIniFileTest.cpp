/*
 * Checks how settings travel between controls and an INI file, and where that file lies by
 * default. Two fake controls let a test set a state, save it, compare the bytes on disk, then
 * rewrite the file and load it into a fresh control. The path tests work on the shared
 * DefaultIniFileName, which an object created with an empty name takes as its own file name.
 */
#include "support/SimpleIniFile.h"
#include "platform/core/Os.h"
#include "platform/core/SysUtils.h"
#include "testkit/Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
struct Named : virtual IComponent {
    std::string name;
    std::string Name() const override { return name; }
};

struct FakeCheckBox : Named, ICheckBox {
    bool checked = false;
    bool Checked() const override { return checked; }
    void SetChecked(bool c) override { checked = c; }
};

struct FakeRadioGroup : Named, IRadioGroup {
    int index = 0;
    int count = 2;
    int clicks = 0;
    int ItemIndex() const override { return index; }
    // With two buttons, a 9 ends at index 1 and counts one click, while setting the current index
    // again counts none. A negative value is kept as -1 without a click, so the tests that expect
    // 0 after loading -3 also show that the loader hands no negative value to the control.
    void SetItemIndex(int i) override {
        i = std::clamp(i, -1, count - 1);
        if (i != index && i >= 0)
            ++clicks;
        index = i;
    }
};

// A type with a virtual base is no aggregate, so the name cannot be given in braces and is set
// afterwards.
template <class T> T named(const std::string& name) {
    T control;
    control.name = name;
    return control;
}
} // namespace

TEST(SimpleIniFile, DefaultNameIsTheStartFolderAndTheProgramName) {
    EXPECT_EQ(MakeDefaultIniFileName("/home/u/work", "/usr/bin/zelmora"),
              "/home/u/work" + std::string(1, PathDelim) + "zelmora.ini");
    EXPECT_EQ(MakeDefaultIniFileName("C:\\My Work", "C:\\Tools\\zelmora.exe"),
              "C:\\My Work" + std::string(1, PathDelim) + "zelmora.ini");
    EXPECT_EQ(MakeDefaultIniFileName("/", "/opt/z/zelmora.bin"), "/zelmora.ini");
    EXPECT_EQ(MakeDefaultIniFileName("/w/", "tool"), "/w/tool.ini");
    // An empty folder must give a relative name; adding a delimiter to it would make
    // "/zelmora.ini".
    EXPECT_EQ(MakeDefaultIniFileName("", "/usr/bin/zelmora"), "zelmora.ini") << "not the root";
    // The tests' own start: their scratch folder and the test program's name.
    EXPECT_EQ(DefaultIniFileName,
              IncludeTrailingPathDelimiter(GetCurrentDir()) + "zelmora_core_tests.ini");
    TSimpleIniFile settings("");
    EXPECT_EQ(settings.FileName(), DefaultIniFileName);
    EXPECT_FALSE(FileExists(DefaultIniFileName)) << "creating the object does not touch the file";
}

// Started in a folder deleted meanwhile: the settings path is the one the
// folder had, never the root folder's, and a write fails naming it.
TEST(SimpleIniFile, DeletedStartFolderKeepsItsPath) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows deletes no folder that is in use";
#else
    ScratchDir dir;
    const std::string gone = dir.File("gone");
    const std::string expected = gone + "/zelmora_core_tests.ini";
    ASSERT_EQ(::mkdir(gone.c_str(), 0777), 0);
    // Read while the folder still exists, because the current path cannot be asked for once it is
    // removed.
    const std::filesystem::path back = std::filesystem::current_path();
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    ASSERT_EQ(::rmdir(gone.c_str()), 0);
    // A child of no rights starts there, so that a wrong path writes nowhere.
    const std::string outcome = RunUnprivileged([] {
        // Cleared first, so that the path in the outcome can only be the one InitSimpleIniFile
        // works out inside the deleted folder.
        DefaultIniFileName.clear();
        InitSimpleIniFile();
        TSimpleIniFile settings("");
        settings.WriteInteger("ModuleOrder", "Index", 1);
        return DefaultIniFileName;
    });
    std::filesystem::current_path(back);
    EXPECT_EQ(outcome, "!Unable to write to " + expected);
#endif
}

TEST(SimpleIniFile, CheckBoxStoresItsStateUnderItsName) {
    ScratchDir dir;
    TSimpleIniFile ini(dir.File("s.ini"));
    auto reload = named<FakeCheckBox>("CheckBox1");
    auto other = named<FakeCheckBox>("CheckBox2");
    reload.checked = true;
    ini.SaveControl("S", reload);
    ini.SaveControl("S", other);
    EXPECT_EQ(ReadFile(dir.File("s.ini")), "[S]\r\nCheckBox1=1\r\nCheckBox2=0\r\n");
    // Both states are flipped after saving, so the test passes only if each load overwrites its
    // control.
    reload.checked = false;
    other.checked = true;
    ini.LoadControl("S", reload);
    ini.LoadControl("S", other);
    EXPECT_TRUE(reload.checked);
    EXPECT_FALSE(other.checked);

    const struct {
        std::string file;
        bool checked;
    } cases[] = {{"", false},
                 {"[S]\nCheckBox1=1\n", true},
                 {"[S]\nCheckBox1=0\n", false},
                 {"[S]\nCheckBox1=-1\n", true},
                 {"[S]\nCheckBox1=x\n", false},
                 {"[S]\nOther=1\n", false},
                 {"[T]\nCheckBox1=1\n", false}};
    for (const auto& c : cases) {
        // The same object meets a new file in each round, so a load must not answer from contents
        // it read earlier.
        WriteFile(dir.File("s.ini"), c.file);
        auto fresh = named<FakeCheckBox>("CheckBox1");
        // Starts at the opposite state: a load that left the control alone would fail, also where
        // the key or section is absent and the box must end unchecked.
        fresh.checked = !c.checked;
        ini.LoadControl("S", fresh);
        EXPECT_EQ(fresh.checked, c.checked) << c.file;
    }
}

TEST(SimpleIniFile, RadioGroupUsesTheFixedKeyIndex) {
    ScratchDir dir;
    TSimpleIniFile ini(dir.File("s.ini"));
    auto group = named<FakeRadioGroup>("RadioGroup1");
    group.index = 1;
    // The group's own name appears nowhere in the file, so two groups saved to one section would
    // share the value.
    ini.SaveControl("ModuleOrder", group);
    EXPECT_EQ(ReadFile(dir.File("s.ini")), "[ModuleOrder]\r\nIndex=1\r\n");

    const struct {
        std::string stored;
        int index, clicks;
    } cases[] = {{"1", 1, 1},  {"0", 0, 0}, {"9", 1, 1},           {"-1", 0, 0},
                 {"-3", 0, 0}, {"x", 0, 0}, {"-2147483648", 0, 0}, {"", 0, 0}};
    for (const auto& c : cases) {
        WriteFile(dir.File("s.ini"), "[ModuleOrder]\nIndex=" + c.stored + "\n");
        auto fresh = named<FakeRadioGroup>("RadioGroup1");
        ini.LoadControl("ModuleOrder", fresh);
        EXPECT_EQ(fresh.index, c.index) << c.stored;
        EXPECT_EQ(fresh.clicks, c.clicks) << c.stored;
    }
}
