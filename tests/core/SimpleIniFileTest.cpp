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

template <class Kind> struct FakeEdit : Named, Kind {
    std::string text;
    bool modified = false;
    std::string Text() const override { return text; }
    void SetText(const std::string& t) override { text = t; }
    bool Modified() const override { return modified; }
    void SetModified(bool m) override { modified = m; }
};

struct FakeCombo : Named, IComboBox {
    std::string text;
    TStringList items;
    int index = -1;
    std::string Text() const override { return text; }
    void SetText(const std::string& t) override { text = t; }
    TStringList Items() const override { return items; }
    void SetItems(const TStringList& list) override { items = list; }
    int ItemIndex() const override { return index; }
    void SetItemIndex(int i) override {
        index = i;
        if (i >= 0)
            text = items[static_cast<std::size_t>(i)];
    }
};

struct FakeRadioGroup : Named, IRadioGroup {
    int index = 0;
    int count = 2;
    int clicks = 0;
    int ItemIndex() const override { return index; }
    void SetItemIndex(int i) override {
        i = std::clamp(i, -1, count - 1);
        if (i != index && i >= 0)
            ++clicks;
        index = i;
    }
};

struct FakeLabel : Named {};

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
    const std::filesystem::path back = std::filesystem::current_path();
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    ASSERT_EQ(::rmdir(gone.c_str()), 0);
    // A child of no rights starts there, so that a wrong path writes nowhere.
    const std::string outcome = RunUnprivileged([] {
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

TEST(SimpleIniFile, StringListsRoundTrip) {
    ScratchDir dir;
    TSimpleIniFile ini(dir.File("s.ini"));
    const TStringList lists[] = {
        {},
        {"a", "b"},
        {"it's", "say \"hi\"", "a,b", " lead", ""},
        {"''"},
    };
    for (const TStringList& list : lists) {
        ini.WriteStrings("S", "L", list);
        TStringList back{"stale"};
        ini.ReadStrings("S", "L", back);
        EXPECT_EQ(back, list) << list.CommaText();
    }
    ini.WriteStrings("S", "L", TStringList{"it's", "x y"});
    EXPECT_EQ(ReadFile(dir.File("s.ini")), "[S]\r\nL='it''s,\"x y\"'\r\n");
}

TEST(SimpleIniFile, EachControlKindStoresAndRestores) {
    ScratchDir dir;
    TSimpleIniFile ini(dir.File("s.ini"));

    auto check = named<FakeCheckBox>("CheckBox1");
    check.checked = true;
    ini.SaveControl("S", check);
    check.checked = false;
    ini.LoadControl("S", check);
    EXPECT_TRUE(check.checked);
    auto unstored = named<FakeCheckBox>("Other");
    unstored.checked = true;
    ini.LoadControl("S", unstored);
    EXPECT_FALSE(unstored.checked) << "missing key reads as unticked";

    auto edit = named<FakeEdit<IEdit>>("Edit1");
    auto mask = named<FakeEdit<IMaskEdit>>("MaskEdit1");
    auto labeled = named<FakeEdit<ILabeledEdit>>("LabeledEdit1");
    for (IEditText* e : std::initializer_list<IEditText*>{&edit, &mask, &labeled}) {
        auto& component = dynamic_cast<IComponent&>(*e);
        e->SetText("first");
        e->SetModified(true);
        ini.SaveControl("S", component);
        EXPECT_FALSE(e->Modified());
        e->SetText("unchanged since the save"); // not modified: not written
        ini.SaveControl("S", component);
        e->SetText("");
        e->SetModified(true);
        ini.LoadControl("S", component);
        EXPECT_EQ(e->Text(), "first") << e->Name();
        EXPECT_FALSE(e->Modified());
    }

    auto combo = named<FakeCombo>("ComboBox1");
    combo.items = TStringList{"Alpha", "Beta"};
    combo.text = "  beta ";
    ini.SaveControl("S", combo);
    combo = named<FakeCombo>("ComboBox1");
    ini.LoadControl("S", combo);
    EXPECT_EQ(combo.items, (TStringList{"Alpha", "Beta"}));
    EXPECT_EQ(combo.index, 1) << "trimmed, case-insensitive match of the text";

    auto label = named<FakeLabel>("Label1");
    ini.SaveControl("S", label);
    ini.LoadControl("S", label);

    EXPECT_EQ(ReadFile(dir.File("s.ini")), "[S]\r\n"
                                           "CheckBox1=1\r\n"
                                           "Edit1=first\r\n"
                                           "MaskEdit1=first\r\n"
                                           "LabeledEdit1=first\r\n"
                                           "ComboBox1=  beta \r\n"
                                           "ComboBox1_list='Alpha,Beta'\r\n");
}

TEST(SimpleIniFile, ComboWithoutMatchKeepsItsText) {
    ScratchDir dir;
    WriteFile(dir.File("s.ini"), "[S]\nC=typed\nC_list='a,b'\n");
    TSimpleIniFile ini(dir.File("s.ini"));
    auto combo = named<FakeCombo>("C");
    ini.LoadControl("S", combo);
    EXPECT_EQ(combo.text, "typed");
    EXPECT_EQ(combo.index, -1);
}

TEST(SimpleIniFile, RadioGroupUsesTheFixedKeyIndex) {
    ScratchDir dir;
    TSimpleIniFile ini(dir.File("s.ini"));
    auto group = named<FakeRadioGroup>("RadioGroup1");
    group.index = 1;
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
