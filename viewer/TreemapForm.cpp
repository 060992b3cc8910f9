#include "TreemapForm.h"

#include "platform/widgets/Forms.h"
#include "platform/widgets/QtText.h"

#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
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
    return static_cast<int>(std::ceil(edge - 0.5));
}

QRect pixelsOf(const TreemapRect& r) {
    const int left = pixelOf(r.Left);
    const int top = pixelOf(r.Top);
    return QRect(left, top, pixelOf(r.Right) - left, pixelOf(r.Bottom) - top);
}

TreemapHit hitAt(const TreemapLayout& layout, QPoint point) {
    return HitTreemap(layout, point.x() + 0.5, point.y() + 0.5);
}

// A unit keeps its colour from one reload to the next: the hue comes from its
// name (FNV-1a), not from its place in the list.
int hueOf(const std::string& name) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return static_cast<int>(hash % 360);
}

struct Shades {
    QColor frame, header, routine, constant, hatch, line;
};

Shades shadesOf(int hue) {
    return {QColor::fromHsv(hue, 140, 110), QColor::fromHsv(hue, 90, 215),
            QColor::fromHsv(hue, 80, 240),  QColor::fromHsv(hue, 25, 252),
            QColor::fromHsv(hue, 110, 185), QColor::fromHsv(hue, 100, 175)};
}

std::string percentOf(double size, double total) {
    const long long tenths = std::llround(size * 1000 / total);
    if (tenths == 0 && size > 0)
        return "< 0.1 %";
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " %";
}

// Draws text left-aligned in box, cut with an ellipsis; nothing when fewer
// than three characters would be left.
void drawFitted(QPainter& painter, const QRect& box, const std::string& text) {
    if (box.width() <= 0 || box.height() < painter.fontMetrics().height())
        return;
    const QString full = ToQ(text);
    const QString shown = painter.fontMetrics().elidedText(full, Qt::ElideRight, box.width());
    if (shown.isEmpty() || (shown != full && shown.size() < 4))
        return;
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

void fillLeaf(QPainter& painter, const QRect& r, const Shades& shades, bool constant) {
    painter.fillRect(r, constant ? shades.constant : shades.routine);
    if (constant)
        painter.fillRect(r, QBrush(shades.hatch, Qt::BDiagPattern));
}

} // namespace

TTreemapForm::TTreemapForm() {
    setObjectName("TreemapForm");
    SetCaption("Treemap");
    setFont(MakeFont("MS Sans Serif", 11));
    resize(800, 560);
    // Room for the legend and a few readable blocks.
    setMinimumSize(420, 260);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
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
        shownTotal_ = g.Size > UINT64_MAX - shownTotal_ ? UINT64_MAX : shownTotal_ + g.Size;
    }
    pressedGroup_.reset();
    relayout();
}

QRect TTreemapForm::mapArea() const {
    return rect().adjusted(margin, margin, -margin, -margin - legendHeight);
}

void TTreemapForm::relayout() {
    const QRect area = mapArea();
    const TreemapOptions options{padding, static_cast<double>(fontMetrics().height() + 2)};
    layout_ = LayoutTreemap(groups_,
                            {double(area.left()), double(area.top()), double(area.right() + 1),
                             double(area.bottom() + 1)},
                            options);
    picture_ = QPixmap();
    update();
}

std::optional<std::size_t> TTreemapForm::groupAt(QPoint point) const {
    const TreemapHit hit = hitAt(layout_, point);
    if (!hit.Group)
        return std::nullopt;
    return hit.Group->Group;
}

std::string TTreemapForm::HintAt(QPoint point) const {
    const TreemapHit hit = hitAt(layout_, point);
    if (!hit.Group)
        return {};
    const TreemapGroup& group = groups_[hit.Group->Group];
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

QRect TTreemapForm::BlockOf(const std::string& unit, const std::string& item) const {
    for (const TreemapGroupBlock& block : layout_.Groups) {
        const TreemapGroup& group = groups_[block.Group];
        if (group.Name != unit)
            continue;
        if (item.empty())
            return pixelsOf(block.Bounds);
        for (std::size_t k = block.FirstLeaf; k < block.FirstLeaf + block.LeafCount; ++k)
            if (group.Leaves[layout_.Leaves[k].Leaf].Name == item)
                return pixelsOf(layout_.Leaves[k].Bounds);
        return {};
    }
    return {};
}

void TTreemapForm::paintMap(QPainter& painter) const {
    const QFont plain = font();
    QFont bold = plain;
    bold.setBold(true);
    const int textHeight = fontMetrics().height();

    for (const TreemapGroupBlock& block : layout_.Groups) {
        const TreemapGroup& group = groups_[block.Group];
        const Shades shades = shadesOf(hueOf(group.Name));
        const QRect bounds = pixelsOf(block.Bounds);
        painter.fillRect(bounds, shades.header);

        painter.setFont(plain);
        painter.setPen(Qt::black);
        for (std::size_t k = block.FirstLeaf; k < block.FirstLeaf + block.LeafCount; ++k) {
            const TreemapLeafBlock& leafBlock = layout_.Leaves[k];
            const TreemapLeaf& leaf = group.Leaves[leafBlock.Leaf];
            const QRect r = pixelsOf(leafBlock.Bounds);
            if (r.isEmpty())
                continue;
            fillLeaf(painter, r, shades, leaf.Constant);
            // Crowds of tiny blocks get no lines, which would only darken them.
            if (r.width() > 3 && r.height() > 3) {
                painter.setPen(shades.line);
                painter.drawLine(r.topRight(), r.bottomRight());
                painter.drawLine(r.bottomLeft(), r.bottomRight());
                painter.setPen(Qt::black);
            }
            if (r.height() >= textHeight + 2)
                drawFitted(painter, r.adjusted(3, 1, -3, -1), leaf.Name);
        }

        painter.setPen(shades.frame);
        painter.drawRect(bounds.adjusted(0, 0, -1, -1));
        if (block.HeaderShown) {
            painter.setFont(bold);
            painter.setPen(Qt::black);
            const QRect header(bounds.left() + 3, bounds.top() + 1, bounds.width() - 6,
                               textHeight + 1);
            // The size gives way to the name when both do not fit.
            const std::string withSize =
                group.Name + "  " + std::to_string(group.Size) + " " + sizeUnit_;
            const bool fits =
                painter.fontMetrics().horizontalAdvance(ToQ(withSize)) <= header.width();
            drawFitted(painter, header, fits ? withSize : group.Name);
        }
    }
}

void TTreemapForm::paintLegend(QPainter& painter) const {
    const Shades shades = shadesOf(210);
    const int top = height() - legendHeight - margin + 4;
    const int box = legendHeight - 6;
    int x = margin;
    painter.setFont(font());
    painter.setPen(Qt::black);
    const auto swatch = [&](bool constant, const char* text) {
        const QRect r(x, top, box + 6, box);
        fillLeaf(painter, r, shades, constant);
        painter.setPen(shades.frame);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        x += r.width() + 4;
        const QRect label(x, top, fontMetrics().horizontalAdvance(text) + 1, box + 2);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text);
        x += label.width() + 12;
    };
    swatch(false, "routine");
    swatch(true, "constant");
    std::string summary = "click a unit to select it";
    if (!layout_.Groups.empty())
        summary = std::to_string(shownTotal_) + " " + sizeUnit_ + " in " +
                  std::to_string(layout_.Groups.size()) +
                  (layout_.Groups.size() == 1 ? " unit" : " units") + dot + summary;
    painter.setPen(QColor(80, 80, 80));
    drawFitted(painter,
               QRect(x, top + (box + 2 - fontMetrics().height()) / 2, width() - margin - x,
                     fontMetrics().height()),
               summary);
}

void TTreemapForm::paintEvent(QPaintEvent*) {
    Guard([this] {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        if (layout_.Groups.empty()) {
            painter.setPen(QColor(100, 100, 100));
            painter.drawText(mapArea(), Qt::AlignCenter, "No units to show");
        } else {
            const qreal ratio = devicePixelRatioF();
            if (picture_.isNull()) {
                QPixmap picture(size() * ratio);
                picture.setDevicePixelRatio(ratio);
                picture.fill(Qt::transparent);
                QPainter mapPainter(&picture);
                mapPainter.setFont(font());
                paintMap(mapPainter);
                picture_ = picture;
            }
            painter.drawPixmap(0, 0, picture_);
        }
        paintLegend(painter);
    });
}

void TTreemapForm::resizeEvent(QResizeEvent* event) {
    TForm::resizeEvent(event);
    Guard([this] { relayout(); });
}

bool TTreemapForm::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return TForm::event(event);
    Guard([&] {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::string hint = HintAt(help->pos());
        if (hint.empty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), ToQ(hint), this);
        }
    });
    return true;
}

void TTreemapForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        TForm::keyPressEvent(event);
        return;
    }
    Guard([&] { FormKeyDown(event->key()); });
}

void TTreemapForm::FormKeyDown(int key) {
    if (key == Qt::Key_Escape)
        close();
}

void TTreemapForm::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        Guard([&] { FormMouseDown(event->position().toPoint()); });
}

void TTreemapForm::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        Guard([&] { FormMouseUp(event->position().toPoint()); });
}

void TTreemapForm::mouseMoveEvent(QMouseEvent* event) {
    // A hand over the blocks tells that they can be clicked.
    Guard([&] {
        setCursor(groupAt(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    });
}

void TTreemapForm::FormMouseDown(QPoint point) {
    pressedGroup_ = groupAt(point);
}

// A click is a press and a release on the same unit.
void TTreemapForm::FormMouseUp(QPoint point) {
    const std::optional<std::size_t> group = groupAt(point);
    const bool click = group && group == pressedGroup_;
    pressedGroup_.reset();
    if (click && OnUnitClick) {
        const std::string unit = groups_[*group].Name; // the handler may replace the data
        OnUnitClick(unit);
    }
}
