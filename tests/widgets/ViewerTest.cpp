/*
 * Exercises the text viewer that reports are shown in: its layout, its search, its copying and its
 * refusal to be edited. ShowText plays the part of a report, while Find queues a scripted dialog
 * answer and presses the button that asks for it. The tests then compare selection, button states
 * and the remembered search text and position. Whether the viewer was hidden before ShowText
 * matters, because becoming visible is what resets a search. Offsets count a line break as two
 * characters, CR and LF.
 */
#include "platform/widgets/qt/QtNative.h"
#include "testkit/Driver.h"
#include "testkit/ScriptedDialogs.h"
#include "viewer/ContentScreen.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {
class ViewerTest : public ::testing::Test {
protected:
    ScriptedDialogsScope dialogs;
    TContentForm viewer;

    void SetUp() override {
        // The global pointer leads to a fixture member, so TearDown clears it before that member
        // is destroyed.
        ContentForm = &viewer;
        // A known clipboard text lets a test prove that a copy did not happen.
        driver::SetClipboardText("untouched");
    }
    void TearDown() override { ContentForm = nullptr; }

    // What a report does: replace the lines, then show.
    void ShowText(const std::vector<std::string>& lines) {
        viewer.Memo1->Lines.BeginUpdate();
        viewer.Memo1->Lines.Clear();
        for (const auto& line : lines)
            viewer.Memo1->Lines.Add(line);
        viewer.Memo1->Lines.EndUpdate();
        viewer.Show();
    }

    // The answer has to be queued before the click, because the dialog is asked for during it. No
    // value stands for Cancel, which differs from an empty answer.
    void Find(std::optional<std::string> answer) {
        dialogs->answers.push_back(std::move(answer));
        viewer.Button3Click();
    }

    // The order follows Button1 to Button4, so an expected value reads as select all, copy, find,
    // find next.
    struct Buttons {
        bool selectAll, copy, find, findNext;
        bool operator==(const Buttons&) const = default;
    };
    Buttons States() const {
        return {viewer.Button1->isEnabled(), viewer.Button2->isEnabled(),
                viewer.Button3->isEnabled(), viewer.Button4->isEnabled()};
    }
    std::pair<int, int> Selection() const {
        return {viewer.Memo1->SelStart(), viewer.Memo1->SelLength()};
    }

    void Key(TKey key, TShiftState shift = ssNone) { driver::Key(*viewer.Memo1, key, shift); }
};
} // namespace

TEST_F(ViewerTest, LayoutAndStateAfterAReportIsShown) {
    EXPECT_TRUE(viewer.isHidden()) << "created hidden";
    EXPECT_EQ(viewer.Caption(), "ContentForm");
    EXPECT_EQ(viewer.Memo1->geometry(), TRect(0, 0, 469, 346));
    EXPECT_EQ(viewer.Button3->text(), "&Find");
    EXPECT_EQ(viewer.Button4->text(), "Find &Next");
    EXPECT_EQ(viewer.Button1->text(), "Select &All");
    EXPECT_EQ(viewer.Button2->text(), "&Copy to Clipboard");
    EXPECT_EQ(viewer.Label2->Caption(), "Ctrl N");
    EXPECT_EQ(viewer.Memo1->font().Family, "Courier New");

    ShowText({"Name   Size", "main   12"});
    EXPECT_TRUE(viewer.isVisible());
    // Copy is off because nothing is selected, and Find Next because nothing has been searched for
    // yet.
    EXPECT_EQ(States(), (Buttons{true, false, true, false}));
    EXPECT_EQ(viewer.Memo1->Text(), "Name   Size\r\nmain   12\r\n");

    const TRect label2 = viewer.Label2->geometry();
    const TRect label1 = viewer.Label1->geometry();
    viewer.SetWidth(750);
    // Only the height changes here: Label1 must follow the bottom edge down by the same 40 pixels
    // while Label2 stays put.
    viewer.resize(viewer.width(), viewer.height() + 40);
    EXPECT_EQ(viewer.Memo1->width(), 750 - 16 - 15);
    EXPECT_EQ(viewer.Label1->geometry(), label1.translated(0, 40));
    EXPECT_EQ(viewer.Label2->geometry(), label2) << "Ctrl N keeps its place";

    viewer.close();
    EXPECT_TRUE(viewer.isHidden()) << "closing only hides it";
    EXPECT_EQ(viewer.Memo1->Lines.Count(), 2);
}

TEST_F(ViewerTest, FindIgnoresTheCaseOfAToZOnly) {
    ShowText({"Name   Size", "size   \xe9t\xc9"});
    Find("size");
    EXPECT_EQ(Selection(), std::make_pair(7, 4));
    EXPECT_EQ(viewer.Memo1->SelText(), "Size");
    // SearchPos counts from 1 and SelStart from 0, so a match at offset 7 is held as 8. Zero is
    // thus free to mean no match.
    EXPECT_EQ(viewer.SearchPos, 8);
    EXPECT_EQ(States(), (Buttons{true, true, true, true}));
    ASSERT_EQ(dialogs->queries.size(), 1u);
    EXPECT_EQ(dialogs->queries[0].caption, "Search");
    EXPECT_EQ(dialogs->queries[0].prompt, "Give text to search");

    Find("\xc9"); // an accented capital matches only itself
    EXPECT_EQ(viewer.Memo1->SelText(), "\xc9");
    // The first line takes 11 characters plus CR LF, 13 in all, then come 7 to the small accented
    // letter and 2 more to the capital. Folding accents would have stopped at 20 instead of 22.
    EXPECT_EQ(Selection().first, 13 + 7 + 2);
    EXPECT_EQ(dialogs->queries[1].initial, "size") << "the dialog starts with the last text";
}

TEST_F(ViewerTest, FindCancelAndEmptiedText) {
    ShowText({"alpha beta", "beta"});
    Find(std::nullopt); // Cancel with nothing searched since the show
    EXPECT_EQ(Selection(), std::make_pair(0, 0));
    EXPECT_EQ(States(), (Buttons{true, false, true, false}));

    Find("missing");
    EXPECT_EQ(Selection().second, 0);
    EXPECT_EQ(viewer.SearchPos, 0);
    EXPECT_TRUE(viewer.Button4->isEnabled()) << "the text is remembered";
    // The remembered text is searched again and still not found, which leaves an empty selection.
    viewer.Button4Click();
    EXPECT_EQ(Selection().second, 0);

    Find("beta");
    // The matches lie at 6 and, after 10 characters and a line break, at 12. Cancel goes back to 6
    // even when the last match was 12, whereas Find Next moves on.
    Find(std::nullopt); // Cancel: the earlier text again, from the top
    EXPECT_EQ(Selection(), std::make_pair(6, 4));
    viewer.Button4Click();
    EXPECT_EQ(Selection(), std::make_pair(12, 4));
    Find(std::nullopt);
    EXPECT_EQ(Selection(), std::make_pair(6, 4));

    // An empty answer, unlike Cancel, forgets the earlier text, and so Find Next is switched off.
    Find("");
    EXPECT_EQ(Selection(), std::make_pair(6, 4)) << "nothing searched, the selection stays";
    EXPECT_FALSE(viewer.Button4->isEnabled());
}

TEST_F(ViewerTest, FindNextNeverWrapsNorOverlaps) {
    // In "aaa" the search resumes behind the whole match, at offset 2, where one letter is left,
    // so the overlapping "aa" at 1 is not found. The first case repeats -1 to show that a further
    // click does not start again from the top.
    const struct {
        std::vector<std::string> lines;
        std::string sought;
        std::vector<int> starts; // SelStart after Find, then after each Find Next; -1: shrunk
    } cases[] = {
        {{"x ab", "ab", "ab"}, "AB", {2, 6, 10, -1, -1}},
        {{"abab"}, "ab", {0, 2, -1}},
        {{"aaa"}, "aa", {0, -1}},
        {{"one"}, "one", {0, -1}},
    };
    for (const auto& c : cases) {
        // Hiding first makes ShowText a real show, so each case starts without the search state of
        // the one before.
        viewer.hide();
        ShowText(c.lines);
        Find(c.sought);
        for (std::size_t step = 0; step < c.starts.size(); ++step) {
            if (step > 0)
                viewer.Button4Click();
            if (c.starts[step] >= 0) {
                EXPECT_EQ(Selection(),
                          std::make_pair(c.starts[step], static_cast<int>(c.sought.size())))
                    << c.sought << " step " << step;
            } else {
                EXPECT_EQ(Selection().second, 0) << c.sought << " step " << step;
            }
        }
    }
    // Past the text's length Find Next leaves even a selection made meanwhile.
    viewer.Memo1->SetSelStart(1);
    // The last case has already run its search off the end of "one", so both clicks below must
    // leave this one-character selection alone.
    viewer.Memo1->SetSelLength(1);
    viewer.Button4Click();
    viewer.Button4Click();
    EXPECT_EQ(Selection(), std::make_pair(1, 1));
}

TEST_F(ViewerTest, CopyStaysDisabledAfterFindNextUntilTheButtonsAreReevaluated) {
    ShowText({"ab ab ab"});
    Find("ab");
    EXPECT_TRUE(viewer.Button2->isEnabled());
    NativeAs<QPlainTextEdit>(*viewer.Memo1)->viewport()->setFocus();
    driver::ClickAt(*viewer.Memo1, {60, 5});
    EXPECT_EQ(Selection().second, 0) << "a click clears the selection";
    EXPECT_FALSE(viewer.Button2->isEnabled()) << "the release re-evaluated the buttons";
    // The search goes on from its own stored position, not from the caret the click has moved. It
    // selects text but does not re-evaluate the buttons, so Copy stays off and Ctrl+C does
    // nothing.
    viewer.Button4Click();
    EXPECT_EQ(Selection(), std::make_pair(3, 2));
    EXPECT_FALSE(viewer.Button2->isEnabled());
    Key(TKey('C'), ssCtrl);
    EXPECT_EQ(driver::ClipboardText(), "untouched") << "Ctrl+C acts through its button";

    Key(TKey('A'), ssCtrl);
    // Eight characters and the closing CR LF make 10, while the clipboard text further down holds
    // a single newline for that break.
    EXPECT_EQ(Selection(), std::make_pair(0, 10));
    EXPECT_TRUE(viewer.Button2->isEnabled());
    Key(TKey('C'), ssCtrl);
    EXPECT_EQ(driver::ClipboardText(), "ab ab ab\n");
}

TEST_F(ViewerTest, TypingAndEditingKeysNeverChangeTheText) {
    ShowText({"Name   Size", "main   12"});
    const std::string before = viewer.Memo1->Text();
    // Gives both paste shortcuts something to insert, so an unchanged text means that they were
    // refused and not that the clipboard was empty.
    driver::SetClipboardText("pasted");
    viewer.Memo1->setFocus();
    driver::TypeText(*viewer.Memo1, "typed text");
    for (TKey key : {vkReturn, vkBack, vkDelete, vkTab})
        Key(key);
    // Everything is selected before the paste and cut keys, so that any of them getting through
    // would change the whole text.
    Key(TKey('A'), ssCtrl);
    Key(TKey('V'), ssCtrl);
    Key(TKey('X'), ssCtrl);
    Key(TKey('Z'), ssCtrl);
    Key(vkInsert, ssShift);
    Key(vkDelete, ssShift);
    EXPECT_EQ(viewer.Memo1->Text(), before);
    // Qt's own document is checked as well, in case it has drifted from the lines the wrapper
    // reports. It separates lines by a lone newline.
    EXPECT_EQ(NativeAs<QPlainTextEdit>(*viewer.Memo1)->toPlainText().toStdString(),
              "Name   Size\nmain   12\n");

    dialogs->answers.push_back("MAIN");
    Key(TKey('F'), ssCtrl);
    EXPECT_EQ(dialogs->queries.size(), 1u);
    EXPECT_EQ(Selection(), std::make_pair(13, 4));
    Key(TKey('N'), ssCtrl);
    EXPECT_EQ(Selection().second, 0);
    Key(vkRight, ssShift); // keyboard selection still works
    EXPECT_EQ(Selection().second, 1);
}

TEST_F(ViewerTest, ASecondReportWhileOpenKeepsTheSearchState) {
    ShowText({"abc abc"});
    Find("abc");
    EXPECT_EQ(viewer.SearchPos, 1);
    // The new text arrives under the old search position 1, so Find Next goes on behind the first
    // "abc" and selects the one at 4.
    ShowText({"abc abc abc"}); // already visible: no show handler
    EXPECT_EQ(viewer.SearchText, "abc");
    EXPECT_EQ(viewer.SearchPos, 1);
    viewer.Button4Click();
    EXPECT_EQ(Selection(), std::make_pair(4, 3)) << "continues from the old position";

    viewer.hide();
    ShowText({"abc"});
    EXPECT_EQ(viewer.SearchText, "");
    EXPECT_EQ(viewer.SearchPos, 0);
    EXPECT_FALSE(viewer.Button4->isEnabled());
}
