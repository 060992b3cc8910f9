#pragma once

// The treemap window: one block per unit sized by its total, inside it one
// block per routine or constant sized by its size. It only paints the layout
// of layout/Treemap.h; the main window gives it the data after every reload
// and decides what a click on a unit does.

#include "layout/Treemap.h"
#include "platform/widgets/Widgets.h"

#include <QPixmap>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TTreemapForm : public TForm {
public:
    TTreemapForm();

    // Replaces the picture and repaints: one group per unit with its routines
    // and constants, the items without a unit in a group of their own under a
    // name the caller chooses. sizeUnit names the sizes in texts ("bytes").
    void SetData(std::vector<TreemapGroup> groups, std::string sizeUnit = "bytes");
    const std::vector<TreemapGroup>& Groups() const { return groups_; }
    const TreemapLayout& Layout() const { return layout_; }

    // Called with the group's name on a click on a unit's block or an item in it.
    std::function<void(const std::string& unit)> OnUnitClick;

    // Shows the window; one already visible only comes to the front.
    void Show();

    // The tooltip at a point of the client area, e.g.
    // "Motor_Run · Motor · routine · 64 bytes · 28.8 %"; empty off the blocks.
    std::string HintAt(QPoint point) const;
    // Where a unit's block, or the block of its item of that name, is drawn;
    // an empty rectangle when there is none.
    QRect BlockOf(const std::string& unit, const std::string& item = {}) const;

    // Handlers.
    void FormKeyDown(int key);
    void FormMouseDown(QPoint point);
    void FormMouseUp(QPoint point);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void relayout();
    QRect mapArea() const;
    std::optional<std::size_t> groupAt(QPoint point) const;
    void paintMap(QPainter& painter) const;
    void paintLegend(QPainter& painter) const;

    std::vector<TreemapGroup> groups_;
    std::string sizeUnit_ = "bytes";
    double total_ = 0; // of the groups' sizes: what the shares are of
    std::uint64_t shownTotal_ = 0;
    TreemapLayout layout_;
    QPixmap picture_; // the map, painted once per layout
    std::optional<std::size_t> pressedGroup_;
};

extern TTreemapForm* TreemapForm;
