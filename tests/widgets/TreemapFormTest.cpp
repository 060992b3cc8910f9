/*
 * Drives a treemap window with synthetic mouse, keyboard and resize events and checks the clicks,
 * hints, pixels and block layout that come back. Each test starts from the fixture's 222-byte
 * sample, already laid out and exposed on screen, since pixel grabs and paint events need a real
 * window. Points are taken from BlockOf rather than written as numbers, so the tests hold for
 * other layouts of the same data. Unit clicks travel through the OnUnitClick callback into one
 * list, which tests clear or count as they go.
 */
#include "viewer/TreemapForm.h"
#include "platform/widgets/qt/QtNative.h"
#include "testkit/Driver.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

namespace {

TreemapLeaf routine(const std::string& name, std::uint64_t size) {
    return {name, size, false};
}
TreemapLeaf constant(const std::string& name, std::uint64_t size) {
    return {name, size, true};
}

// 222 bytes: Motor 96, Pump 100, and 26 without a unit.
std::vector<TreemapGroup> sample() {
    // The literal with the \xe9 byte is split in two because a hex escape takes in every hex digit
    // that follows, and the b of "bit" is one.
    return {
        {"Motor", 96, {routine("Motor_Run", 64), constant("Motor_Table", 32)}},
        {"Pump",
         100,
         {routine("D\xe9"
                  "bit_Pump",
                  100)}},
        {"(no unit)", 26, {routine("_Init", 26)}},
    };
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Returning false lets the event go on to the widget, so counting does not stop the painting.
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

class TreemapFormTest : public ::testing::Test {
protected:
    TTreemapForm form;
    std::vector<std::string> clicked;

    void SetUp() override {
        form.OnUnitClick = [this](const std::string& unit) { clicked.push_back(unit); };
        form.SetData(sample());
        form.Show();
        // Waits until the window is really on screen; a grab or click before that could meet a
        // window without its final size.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(NativeWidget(form)));
    }

    TPoint legend() const { return {form.width() / 2, form.height() - 8}; }
    // A point 6 right of and 4 below the block's corner lies in the unit's own name strip, above
    // the item blocks, so it hits the unit and not an item.
    TPoint header(const std::string& unit) const {
        return form.BlockOf(unit).topLeft() + TPoint{6, 4};
    }
    QImage picture() const { return NativeWidget(form)->grab().toImage(); }

    // The colours in the lower right quarter of a block, away from its
    // name and its edge lines.
    std::set<QRgb> coloursIn(const QImage& image, const TRect& block) const {
        // One colour in the set means a plain fill; two or more mean a pattern. The quarter ends 2
        // pixels short of the corner, because an edge line would add a colour of its own.
        std::set<QRgb> colours;
        const TRect quarter =
            TRect::FromCorners(block.center(), block.bottomRight() - TPoint{2, 2});
        for (int y = quarter.top(); y <= quarter.bottom(); ++y)
            for (int x = quarter.left(); x <= quarter.right(); ++x)
                colours.insert(image.pixel(x, y));
        return colours;
    }
};

} // namespace

TEST_F(TreemapFormTest, AClickOnAUnitOrAnItemInItNamesTheUnit) {
    EXPECT_EQ(form.objectName(), "TreemapForm");
    EXPECT_FALSE(NativeWidget(form)->isModal());
    // An item reports its unit, not its own name. An empty list means that the point belongs to no
    // unit and the callback must stay silent.
    const struct {
        TPoint at;
        std::vector<std::string> units;
    } cases[] = {
        {header("Motor"), {"Motor"}},
        {form.BlockOf("Motor", "Motor_Table").center(), {"Motor"}},
        {form.BlockOf("Motor", "Motor_Run").center(), {"Motor"}},
        {form.BlockOf("Pump", "D\xe9"
                              "bit_Pump")
             .center(),
         {"Pump"}},
        {form.BlockOf("(no unit)").center(), {"(no unit)"}},
        {legend(), {}},
        {{1, 1}, {}}, // the margin
    };
    for (const auto& c : cases) {
        clicked.clear();
        driver::ClickAt(form, c.at);
        EXPECT_EQ(clicked, c.units) << c.at.x() << ", " << c.at.y();
    }

    clicked.clear();
    // Neither gesture may count: the first uses the wrong button, and the second is pressed on
    // Pump but released on Motor. Both share one check because the list must stay empty
    // throughout.
    driver::ClickAt(form, form.BlockOf("Pump").center(), TMouseButton::Right);
    driver::MouseDownAt(form, form.BlockOf("Pump").center());
    driver::MouseUpAt(form, form.BlockOf("Motor").center());
    EXPECT_TRUE(clicked.empty()) << "a right click, or a press and release on different units";
}

TEST_F(TreemapFormTest, TooltipsGiveNameUnitSizeAndShare) {
    // Shares are of the whole 222 bytes, not of the unit: Motor_Run gives 64 / 222 = 28.8 %, where
    // 64 / 96 would give 66.7 %. A unit's header shows its item count in place of the kind.
    const struct {
        TPoint at;
        std::string hint;
    } cases[] = {
        {form.BlockOf("Motor", "Motor_Run").center(),
         "Motor_Run \xb7 Motor \xb7 routine \xb7 64 bytes \xb7 28.8 %"},
        {form.BlockOf("Motor", "Motor_Table").center(),
         "Motor_Table \xb7 Motor \xb7 constant \xb7 32 bytes \xb7 14.4 %"},
        {header("Motor"), "Motor \xb7 2 items \xb7 96 bytes \xb7 43.2 %"},
        {form.BlockOf("(no unit)", "_Init").center(),
         "_Init \xb7 (no unit) \xb7 routine \xb7 26 bytes \xb7 11.7 %"},
        {legend(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(form.HintAt(c.at), c.hint) << c.at.x() << ", " << c.at.y();

    // Through the window's own tooltip, with the name's byte shown as é.
    const TPoint at = form.BlockOf("Pump", "D\xe9"
                                           "bit_Pump")
                          .center();
    EXPECT_EQ(driver::ShowTooltip(form, at),
              "D\xe9"
              "bit_Pump \xb7 Pump \xb7 routine \xb7 100 bytes \xb7 45.0 %");
}

TEST_F(TreemapFormTest, EscapeClosesTheWindow) {
    // An ordinary key goes first, to show that Escape closes the window and not just any key
    // press.
    driver::Key(form, TKey('A'));
    EXPECT_TRUE(form.isVisible());
    driver::Key(form, vkEscape);
    EXPECT_TRUE(form.isHidden());
    form.Show();
    EXPECT_TRUE(form.isVisible()) << "it can be shown again";
}

TEST_F(TreemapFormTest, NewDataRepaintsWithTheNewBlocks) {
    PaintCounter counter;
    NativeWidget(form)->installEventFilter(&counter);
    const QImage before = picture();
    // The second argument replaces "bytes" in the hints, and shares follow the new total: 10 of 30
    // words is 33.3 %.
    form.SetData({{"Valve", 30, {routine("Valve_Open", 10), routine("Valve_Shut", 20)}}}, "words");
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 2000));

    // A unit that is no longer in the data yields an empty rectangle, which shows that the old
    // layout was dropped and not added to.
    EXPECT_TRUE(form.BlockOf("Motor").isEmpty());
    EXPECT_FALSE(form.BlockOf("Valve", "Valve_Shut").isEmpty());
    EXPECT_EQ(form.HintAt(form.BlockOf("Valve", "Valve_Open").center()),
              "Valve_Open \xb7 Valve \xb7 routine \xb7 10 words \xb7 33.3 %");
    EXPECT_NE(picture(), before);
    driver::ClickAt(form, form.BlockOf("Valve", "Valve_Open").center());
    EXPECT_EQ(clicked, std::vector<std::string>{"Valve"});

    // Zeroed so that the wait below can be met only by a paint that arrives from here on.
    counter.paints = 0;
    form.SetData({});
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 2000));
    EXPECT_TRUE(form.Layout().Groups.empty());
    EXPECT_EQ(form.HintAt(form.rect().center()), "");
    driver::ClickAt(form, form.rect().center());
    EXPECT_EQ(clicked.size(), 1u) << "no block, no click";
    // The form belongs to the fixture and outlives the local counter, so the filter is taken off
    // while the counter still exists.
    NativeWidget(form)->removeEventFilter(&counter);
}

TEST_F(TreemapFormTest, ResizingLaysTheBlocksOutAgainInsideTheWindow) {
    // A wide, a tall and a far too small window. The 10 x 10 request must end at the form's
    // minimum size, where the blocks still have to fit without overlapping.
    for (const TSize size : {TSize{1000, 700}, TSize{300, 900}, TSize{10, 10}}) {
        form.resize(size);
        driver::ProcessEvents();
        EXPECT_GE(form.width(), form.minimumWidth());
        EXPECT_GE(form.height(), form.minimumHeight());
        std::vector<TRect> blocks;
        TRect hull;
        long long area = 0;
        for (const char* unit : {"Motor", "Pump", "(no unit)"}) {
            const TRect block = form.BlockOf(unit);
            EXPECT_TRUE(form.rect().contains(block)) << unit << " at " << size.width();
            for (const TRect& other : blocks)
                EXPECT_FALSE(block.intersects(other)) << unit << " at " << size.width();
            blocks.push_back(block);
            hull |= block;
            area += static_cast<long long>(block.width()) * block.height();
        }
        // The blocks fill the window but for a margin and the legend line.
        EXPECT_LE(hull.left(), 8);
        EXPECT_LE(hull.top(), 8);
        EXPECT_GE(hull.right(), form.width() - 8);
        EXPECT_GE(hull.bottom(), form.height() - 40);
        // Pump holds 100 of 222 bytes.
        const TRect pump = form.BlockOf("Pump");
        // The share is measured against the summed block area, so the margin and the legend do not
        // distort it. Pump should take 100 / 222 = 0.450, and the tolerance allows 0.430 to 0.470
        // for rounding to whole pixels.
        EXPECT_NEAR(double(pump.width()) * pump.height() / double(area), 100.0 / 222, 0.02);
    }
}

TEST_F(TreemapFormTest, ConstantsAreHatched) {
    // Both blocks are read from one grab, so the difference in colour count can come only from the
    // routine and constant flags.
    const QImage image = picture();
    EXPECT_EQ(coloursIn(image, form.BlockOf("Motor", "Motor_Run")).size(), 1u);
    EXPECT_GE(coloursIn(image, form.BlockOf("Motor", "Motor_Table")).size(), 2u);
}
