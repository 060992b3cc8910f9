/*
 * Checks the error and message boxes, the wait cursor that covers the whole application, and the
 * conversion between byte strings and QString. Boxes are recorded in dialogs->messages, where the
 * tests read their text, caption and icon. Guard runs a callable and turns an exception that
 * leaves it into one error box.
 */
#include "platform/core/SysUtils.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/qt/QtText.h"
#include "testkit/ScriptedDialogs.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>

TEST(ErrorBox, ShowsTheMessageOnceWithTitleAndIcon) {
    ScriptedDialogsScope dialogs;
    Application.SetTitle("Zelmora");
    // A full stop is added after a letter but not after a dot, a bang or a blank, and an empty
    // message stays empty. The 0xE9 case matters where char is signed: that byte is then negative,
    // and a plain comparison would take it for a low character.
    const struct {
        std::string message, shown;
    } cases[] = {
        {"Range check error", "Range check error."},
        {"File not found", "File not found."},
        {"Ends with a dot.", "Ends with a dot."},
        {"Ends with a bang!", "Ends with a bang!"},
        {"Ends with a blank ", "Ends with a blank "},
        {"'' is not a valid integer value", "'' is not a valid integer value."},
        {"Ends in a byte above 127 \xe9", "Ends in a byte above 127 \xe9."},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that a size of 1 means one box for this message alone.
        dialogs->messages.clear();
        Guard([&] { throw Exception(c.message); });
        ASSERT_EQ(dialogs->messages.size(), 1u) << c.message;
        EXPECT_EQ(dialogs->messages[0].text, c.shown);
        EXPECT_EQ(dialogs->messages[0].caption, "Zelmora");
        EXPECT_EQ(dialogs->messages[0].icon, TMsgIcon::Error);
    }
    dialogs->messages.clear();
    Guard([] { throw 42; });
    ASSERT_EQ(dialogs->messages.size(), 1u) << "even an unknown error reaches the box";
}

TEST(ErrorBox, ProgramMessagesCarryTheTitle) {
    ScriptedDialogsScope dialogs;
    Application.SetTitle("Zelmora");
    Application.MessageBox("Listfile \"\" does not exist.");
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].caption, "Zelmora");
    EXPECT_EQ(dialogs->messages[0].icon, TMsgIcon::None);
}

TEST(ScreenCursor, HourGlassForAllWindowsAndBack) {
    Screen.SetCursor(TCursor::crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen.SetCursor(TCursor::crDefault);
    // Qt keeps override cursors on a stack, so going back has to remove the entry and not put an
    // arrow on top of it.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(QtText, EveryByteIsOneCharacterAndSurvivesARoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    QString shown = ToQ(all);
    EXPECT_EQ(shown.size(), 256);
    EXPECT_EQ(shown[0x80], QChar(0x20AC)); // the euro sign of Windows-1252
    EXPECT_EQ(shown[0xE9], QChar(0xE9));
    EXPECT_EQ(FromQ(shown), all);
    // The three UTF-8 bytes form one character, so a single question mark comes back.
    EXPECT_EQ(FromQ(QString::fromUtf8("\xe2\x98\x83")), "?"); // no such character
}
