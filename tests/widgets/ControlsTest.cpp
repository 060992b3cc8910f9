/*
 * Checks how a radio group and a check box pass their state to and from an INI file, and when the
 * group's OnClick handler runs. The tests work in a scratch folder, hand controls to LoadControl
 * and SaveControl of TSimpleIniFile, and compare the control's state or the exact bytes of the
 * file. The radio tests share a two-button group with a click counter, and those that store a
 * choice put a saving handler in place of the counting one.
 */
#include "platform/widgets/StdCtrls.h"
#include "support/SimpleIniFile.h"
#include "testkit/Driver.h"
#include "testkit/Scratch.h"
#include "testkit/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// The module-order group as the main window has it.
struct ModuleOrder {
    TRadioGroup group;
    int clicks = 0;
    ModuleOrder() {
        group.setObjectName("RadioGroup1");
        group.SetItems({"Name", "Size"});
        group.SetItemIndex(0);
        // Attached after SetItemIndex(0), so the setup itself cannot count as a click. The handler
        // captures this, so the object must stay where it was built.
        group.OnClick = [this] { ++clicks; };
    }
};
} // namespace

TEST(RadioGroup, RestoreClampsAndClicksOnlyOnAChange) {
    ScratchDir dir;
    const std::string path = dir.File("zelmora.ini");
    const struct {
        std::string stored;
        // The group starts at 0, so a click is expected only where the result differs from 0. "9"
        // is clamped to the last index, 1, and clicks once; "-3" is clamped to 0 and "x" reads as
        // 0, both without a click.
        int index, clicks;
    } cases[] = {{"", 0, 0}, {"0", 0, 0}, {"1", 1, 1}, {"9", 1, 1}, {"-3", 0, 0}, {"x", 0, 0}};
    for (const auto& c : cases) {
        // The empty case leaves the file absent and must stay first: the later cases write to the
        // same path, and EntryExists would then find their file.
        if (!c.stored.empty())
            WriteFile(path, "[ModuleOrder]\r\nIndex=" + c.stored + "\r\n");
        ModuleOrder order;
        TSimpleIniFile settings(path);
        settings.LoadControl("ModuleOrder", order.group);
        EXPECT_EQ(order.group.ItemIndex(), c.index) << c.stored;
        EXPECT_EQ(order.clicks, c.clicks) << c.stored;
        const bool checked[] = {order.group.Button(0)->isChecked(),
                                order.group.Button(1)->isChecked()};
        EXPECT_EQ(checked[0], c.index == 0) << c.stored;
        EXPECT_EQ(checked[1], c.index == 1) << c.stored;
        if (c.stored.empty()) {
            EXPECT_FALSE(EntryExists(path)) << "restoring creates no file";
        }
    }
}

TEST(RadioGroup, UserClickRunsTheHandlerWhichStoresTheChoice) {
    ScratchDir dir;
    TSimpleIniFile settings(dir.File("zelmora.ini"));
    ModuleOrder order;
    order.group.OnClick = [&] {
        ++order.clicks;
        settings.SaveControl("ModuleOrder", order.group);
    };
    order.group.show();
    driver::Click(*order.group.Button(1));
    EXPECT_EQ(order.group.ItemIndex(), 1);
    EXPECT_EQ(order.clicks, 1);
    EXPECT_EQ(ReadFile(dir.File("zelmora.ini")), "[ModuleOrder]\r\nIndex=1\r\n");
    driver::Click(*order.group.Button(1));
    EXPECT_EQ(order.clicks, 1) << "the chosen button again is no change";
}

TEST(RadioGroup, FailingHandlerOfAUserClickShowsTheErrorBox) {
    ScriptedDialogsScope dialogs;
    ScratchDir dir;
    const std::string path = dir.File("zelmora.ini");
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); // a folder where the file should be
    ModuleOrder order;
    order.group.OnClick = [&] {
        TSimpleIniFile settings(path);
        settings.SaveControl("ModuleOrder", order.group);
    };
    order.group.show();
    driver::Click(*order.group.Button(1));
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text, "Unable to write to " + path + ".");
    EXPECT_EQ(order.group.ItemIndex(), 1);
}

TEST(CheckBox, RoundTripsThroughTheSettingsFile) {
    ScratchDir dir;
    TSimpleIniFile settings(dir.File("zelmora.ini"));
    TCheckBox check;
    check.setObjectName("CheckBox1");
    check.setChecked(true);
    settings.SaveControl("S", check);
    EXPECT_EQ(ReadFile(dir.File("zelmora.ini")), "[S]\r\nCheckBox1=1\r\n");

    TCheckBox restored;
    restored.setObjectName("CheckBox1");
    settings.LoadControl("S", restored);
    EXPECT_TRUE(restored.isChecked());
    TCheckBox unstored;
    unstored.setObjectName("CheckBox2");
    // Ticked beforehand, so the test can tell a load that clears the box from one that leaves it
    // alone.
    unstored.setChecked(true);
    settings.LoadControl("S", unstored);
    EXPECT_FALSE(unstored.isChecked()) << "a missing key reads as unticked";
}
