/*
 * Draws units and their items as nested blocks and turns mouse positions back into units. SetData
 * takes the groups, and relayout computes the blocks for the current client area and drops the
 * cached picture, which the next Paint draws again. Tooltips, clicks and BlockOf read the same
 * layout, so they agree with what is on the screen. The layout refers to groups and leaves by
 * index, so it must be computed anew whenever the groups change.
 */
#include "TreemapForm.h"

#include "platform/widgets/Forms.h"

#include <cmath>
#include <cstdint>

TTreemapForm* TreemapForm = nullptr;

namespace {

constexpr int margin = 4;
constexpr int legendHeight = 20;
constexpr double padding = 2;
const char* const dot = " \xb7 "; // a middle dot in Windows-1252

// An edge on whole pixels: a pixel belongs to the block that holds its
// centre, as in the hit test. Rounding each shared edge once keeps neighbours
// touching without overlap.
int pixelOf(double edge) {
    // Pixel 10 has its centre at 10.5. An edge at 10.5 gives 10, so the pixel goes to the block
    // that starts there; an edge at 10.6 gives 11 and leaves it to the block before.
    return static_cast<int>(std::ceil(edge - 0.5));
}

// The width is the difference of the rounded edges, not a rounded width: 10.4 to 20.6 becomes 10
// to 21, 11 pixels. A block that holds no pixel centre, such as 10.6 to 11.4, comes out empty.
TRect pixelsOf(const TreemapRect& r) {
    const int left = pixelOf(r.Left);
    const int top = pixelOf(r.Top);
    return TRect(left, top, pixelOf(r.Right) - left, pixelOf(r.Bottom) - top);
}

// Tests the centre of the pixel, the same rule pixelOf draws by, so the block hit is the one seen
// under the pointer.
TreemapHit hitAt(const TreemapLayout& layout, TPoint point) {
    return HitTreemap(layout, point.x() + 0.5, point.y() + 0.5);
}

// A unit keeps its colour from one reload to the next: the hue comes from its
// name (FNV-1a), not from its place in the list.
int hueOf(const std::string& name) {
    // The product wraps at 32 bits, which the hash relies on. Reading the name as unsigned char
    // keeps bytes above 127 from being sign-extended.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return static_cast<int>(hash % 360);
}

struct Shades {
    TColor frame, header, routine, constant, hatch, line;
};

// All shades of a unit share its hue and differ in saturation and brightness. Constants get the
// palest fill, on which the hatch stands out.
Shades shadesOf(int hue) {
    return {TColor::FromHsv(hue, 140, 110), TColor::FromHsv(hue, 90, 215),
            TColor::FromHsv(hue, 80, 240),  TColor::FromHsv(hue, 25, 252),
            TColor::FromHsv(hue, 110, 185), TColor::FromHsv(hue, 100, 175)};
}

std::string percentOf(double size, double total) {
    // Works in tenths of a percent: 64 of 222 gives 288, shown as "28.8 %". A size above zero that
    // rounds to no tenth, such as 1 of 3000, is shown as "< 0.1 %" instead of as nothing.
    const long long tenths = std::llround(size * 1000 / total);
    if (tenths == 0 && size > 0)
        return "< 0.1 %";
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " %";
}

// Draws text left-aligned in box, cut with an ellipsis; nothing when fewer
// than three characters would be left.
void drawFitted(TCanvas& canvas, const TRect& box, const std::string& text, TColor colour) {
    if (box.width() <= 0 || box.height() < canvas.TextHeight())
        return;
    const std::string shown = canvas.Elided(text, box.width());
    // A text that fits whole is drawn however short it is; the least length applies to a cut one,
    // its ellipsis included.
    if (shown.empty() || (shown != text && shown.size() < 4))
        return;
    canvas.Text(box, shown, colour);
}

void fillLeaf(TCanvas& canvas, const TRect& r, const Shades& shades, bool constant) {
    canvas.FillRect(r, constant ? shades.constant : shades.routine);
    if (constant)
        canvas.HatchRect(r, shades.hatch);
}

} // namespace

TTreemapForm::TTreemapForm() {
    setObjectName("TreemapForm");
    SetCaption("Treemap");
    setFont(MakeFont("MS Sans Serif", 11));
    resize(800, 560);
    // Room for the legend and a few readable blocks.
    setMinimumSize(420, 260);
    // The window needs the keyboard focus for Esc to reach it.
    setFocusable(true);
}

void TTreemapForm::Show() {
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    show();
}

void TTreemapForm::SetData(std::vector<TreemapGroup> groups, std::string sizeUnit) {
    groups_ = std::move(groups);
    sizeUnit_ = std::move(sizeUnit);
    total_ = 0;
    shownTotal_ = 0;
    for (const TreemapGroup& g : groups_) {
        total_ += static_cast<double>(g.Size);
        // The total in the legend stays an exact integer and stops at the largest value instead of
        // wrapping. Comparing with the room left avoids an overflow in the test itself. The shares
        // use the floating-point total.
        shownTotal_ = g.Size > UINT64_MAX - shownTotal_ ? UINT64_MAX : shownTotal_ + g.Size;
    }
    // A press made on the old data holds an index that could mean another unit in the new list.
    pressedGroup_.reset();
    relayout();
}

TRect TTreemapForm::mapArea() const {
    // Leaves the margin on all sides and the legend's strip at the bottom: a height of 560 gives
    // the map rows 4 to 535.
    return rect().adjusted(margin, margin, -margin, -margin - legendHeight);
}

void TTreemapForm::relayout() {
    const TRect area = mapArea();
    // The header is two pixels higher than the text, which is the room paintMap uses for the
    // unit's title.
    const TreemapOptions options{padding, static_cast<double>(TextHeight() + 2)};
    // The layout wants outer edges, while right() and bottom() give the last pixel inside, hence
    // the + 1. A window 800 wide is laid out from 4 to 796.
    layout_ = LayoutTreemap(groups_,
                            {double(area.left()), double(area.top()), double(area.right() + 1),
                             double(area.bottom() + 1)},
                            options);
    // An empty picture is the sign for Paint to draw the map again; without this the old blocks
    // would stay on the screen while clicks followed the new ones.
    picture_.Reset();
    update();
}

// Returns an index into groups_, which need not be the position of the block in the layout.
std::optional<std::size_t> TTreemapForm::groupAt(TPoint point) const {
    const TreemapHit hit = hitAt(layout_, point);
    if (!hit.Group)
        return std::nullopt;
    return hit.Group->Group;
}

std::string TTreemapForm::HintAt(TPoint point) const {
    const TreemapHit hit = hitAt(layout_, point);
    if (!hit.Group)
        return {};
    const TreemapGroup& group = groups_[hit.Group->Group];
    // A point on an item describes the item; elsewhere in the unit, as on its header, the unit's
    // item count and total are given.
    if (hit.Leaf) {
        const TreemapLeaf& leaf = group.Leaves[hit.Leaf->Leaf];
        return leaf.Name + dot + group.Name + dot + (leaf.Constant ? "constant" : "routine") + dot +
               std::to_string(leaf.Size) + " " + sizeUnit_ + dot +
               percentOf(static_cast<double>(leaf.Size), total_);
    }
    const std::size_t items = group.Leaves.size();
    return group.Name + dot + std::to_string(items) + (items == 1 ? " item" : " items") + dot +
           std::to_string(group.Size) + " " + sizeUnit_ + dot +
           percentOf(static_cast<double>(group.Size), total_);
}

// Gives the rectangle in the pixels paintMap draws. The first unit of that name decides: when it
// lacks the item, the result is empty and no later unit is tried.
TRect TTreemapForm::BlockOf(const std::string& unit, const std::string& item) const {
    for (const TreemapGroupBlock& block : layout_.Groups) {
        const TreemapGroup& group = groups_[block.Group];
        if (group.Name != unit)
            continue;
        if (item.empty())
            return pixelsOf(block.Bounds);
        // A unit's leaves lie next to one another in the layout, and each names its item by an
        // index into the group's own list.
        for (std::size_t k = block.FirstLeaf; k < block.FirstLeaf + block.LeafCount; ++k)
            if (group.Leaves[layout_.Leaves[k].Leaf].Name == item)
                return pixelsOf(layout_.Leaves[k].Bounds);
        return {};
    }
    return {};
}

void TTreemapForm::paintMap(TCanvas& canvas) const {
    const TFont plain = font();
    TFont bold = plain;
    bold.Bold = true;
    const int textHeight = TextHeight();

    for (const TreemapGroupBlock& block : layout_.Groups) {
        const TreemapGroup& group = groups_[block.Group];
        const Shades shades = shadesOf(hueOf(group.Name));
        const TRect bounds = pixelsOf(block.Bounds);
        // The whole unit is filled first, so the header and the gaps around the items have its
        // colour. The frame and title come after the items, which would otherwise paint over them.
        canvas.FillRect(bounds, shades.header);

        canvas.SetFont(plain);
        for (std::size_t k = block.FirstLeaf; k < block.FirstLeaf + block.LeafCount; ++k) {
            const TreemapLeafBlock& leafBlock = layout_.Leaves[k];
            const TreemapLeaf& leaf = group.Leaves[leafBlock.Leaf];
            const TRect r = pixelsOf(leafBlock.Bounds);
            if (r.isEmpty())
                continue;
            fillLeaf(canvas, r, shades, leaf.Constant);
            // Crowds of tiny blocks get no lines, which would only darken them.
            if (r.width() > 3 && r.height() > 3) {
                // Lines run along the right and bottom edges alone, so two neighbours are parted
                // by one line and not two.
                canvas.Line(r.topRight(), r.bottomRight(), shades.line);
                canvas.Line(r.bottomLeft(), r.bottomRight(), shades.line);
            }
            // The text box loses a pixel at the top and at the bottom, so the block must be two
            // higher than the text.
            if (r.height() >= textHeight + 2)
                drawFitted(canvas, r.adjusted(3, 1, -3, -1), leaf.Name, clBlack);
        }

        canvas.FrameRect(bounds, shades.frame);
        if (block.HeaderShown) {
            canvas.SetFont(bold);
            const TRect header(bounds.left() + 3, bounds.top() + 1, bounds.width() - 6,
                               textHeight + 1);
            // The size gives way to the name when both do not fit.
            const std::string withSize =
                group.Name + "  " + std::to_string(group.Size) + " " + sizeUnit_;
            const bool fits = canvas.TextWidth(withSize) <= header.width();
            drawFitted(canvas, header, fits ? withSize : group.Name, clBlack);
        }
    }
}

void TTreemapForm::paintLegend(TCanvas& canvas) const {
    // A fixed hue: the legend explains the fill and the hatch, not the colour of a unit.
    const Shades shades = shadesOf(210);
    const int top = height() - legendHeight - margin + 4;
    const int box = legendHeight - 6;
    int x = margin;
    canvas.SetFont(font());
    // Draws a sample block with its label and moves x on, so the calls line up from left to right
    // and the summary starts where the last label ends.
    const auto swatch = [&](bool constant, const char* text) {
        const TRect r(x, top, box + 6, box);
        fillLeaf(canvas, r, shades, constant);
        canvas.FrameRect(r, shades.frame);
        x += r.width() + 4;
        const TRect label(x, top, TextWidth(text) + 1, box + 2);
        canvas.Text(label, text, clBlack, TAlignment::Left, true);
        x += label.width() + 12;
    };
    swatch(false, "routine");
    swatch(true, "constant");
    std::string summary = "click a unit to select it";
    if (!layout_.Groups.empty())
        summary = std::to_string(shownTotal_) + " " + sizeUnit_ + " in " +
                  std::to_string(layout_.Groups.size()) +
                  (layout_.Groups.size() == 1 ? " unit" : " units") + dot + summary;
    // The summary takes the width that is left and is cut or dropped when the window is too narrow
    // for it.
    drawFitted(canvas,
               TRect(x, top + (box + 2 - TextHeight()) / 2, width() - margin - x, TextHeight()),
               summary, TColor::Rgb(80, 80, 80));
}

void TTreemapForm::Paint(TCanvas& canvas) {
    canvas.Clear();
    if (layout_.Groups.empty()) {
        canvas.Text(mapArea(), "No units to show", TColor::Rgb(100, 100, 100), TAlignment::Center,
                    true);
    } else {
        // The map is drawn once and then copied, so a repaint without a new layout costs little.
        // The legend is outside the picture and drawn on each paint.
        if (picture_.IsNull())
            picture_.Paint(*this, [this](TCanvas& map) { paintMap(map); });
        canvas.Draw({0, 0}, picture_);
    }
    paintLegend(canvas);
}

void TTreemapForm::Resized() {
    relayout();
}

bool TTreemapForm::KeyDown(TKey key, TShiftState) {
    if (key != vkEscape)
        return false;
    FormKeyDown(key);
    return true;
}

void TTreemapForm::FormKeyDown(TKey key) {
    if (key == vkEscape)
        close();
}

void TTreemapForm::MouseDown(TMouseButton button, TPoint at) {
    if (button == TMouseButton::Left)
        FormMouseDown(at);
}

void TTreemapForm::MouseUp(TMouseButton button, TPoint at) {
    if (button == TMouseButton::Left)
        FormMouseUp(at);
}

void TTreemapForm::MouseMove(TPoint at) {
    // A hand over the blocks tells that they can be clicked.
    setCursor(groupAt(at) ? TCursor::crHandPoint : TCursor::crDefault);
}

void TTreemapForm::FormMouseDown(TPoint point) {
    // A press beside the blocks stores nothing, so a release on a unit afterwards is no click.
    pressedGroup_ = groupAt(point);
}

// A click is a press and a release on the same unit.
void TTreemapForm::FormMouseUp(TPoint point) {
    const std::optional<std::size_t> group = groupAt(point);
    // Two empty values compare equal, so the release must be on a unit as well; otherwise a click
    // beside the blocks would count.
    const bool click = group && group == pressedGroup_;
    pressedGroup_.reset();
    if (click && OnUnitClick) {
        const std::string unit = groups_[*group].Name; // the handler may replace the data
        OnUnitClick(unit);
    }
}
