#pragma once

// The treemap window: one block per unit sized by its total, inside it one
// block per routine or constant sized by its size. It only paints the layout
// of layout/Treemap.h; the main window gives it the data after every reload
// and decides what a click on a unit does.

#include "layout/Treemap.h"
#include "platform/widgets/Widgets.h"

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
    std::string HintAt(TPoint point) const;
    // Where a unit's block, or the block of its item of that name, is drawn;
    // an empty rectangle when there is none.
    TRect BlockOf(const std::string& unit, const std::string& item = {}) const;

    // Handlers.
    void FormKeyDown(TKey key);
    void FormMouseDown(TPoint point);
    void FormMouseUp(TPoint point);

protected:
    bool KeyDown(TKey key, TShiftState shift) override;
    void Paint(TCanvas& canvas) override;
    void Resized() override;
    void MouseDown(TMouseButton button, TPoint at) override;
    void MouseUp(TMouseButton button, TPoint at) override;
    void MouseMove(TPoint at) override;
    std::string TooltipAt(TPoint at) const override { return HintAt(at); }

private:
    void relayout();
    TRect mapArea() const;
    std::optional<std::size_t> groupAt(TPoint point) const;
    void paintMap(TCanvas& canvas) const;
    void paintLegend(TCanvas& canvas) const;

    std::vector<TreemapGroup> groups_;
    std::string sizeUnit_ = "bytes";
    double total_ = 0; // of the groups' sizes: what the shares are of
    std::uint64_t shownTotal_ = 0;
    TreemapLayout layout_;
    TPicture picture_; // the map, painted once per layout
    std::optional<std::size_t> pressedGroup_;
};

extern TTreemapForm* TreemapForm;
