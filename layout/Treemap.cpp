#include "layout/Treemap.h"

#include <algorithm>
#include <cmath>

namespace {

struct Entry {
    double size; // a share of the whole, > 0
    std::size_t index;
};

bool hasArea(const TreemapRect& r) {
    return std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) &&
           std::isfinite(r.Bottom) && std::isfinite(r.Width()) && std::isfinite(r.Height()) &&
           r.Width() > 0 && r.Height() > 0;
}

double nonNegative(double value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

// The point at fraction f of the way from start to end, never beyond either
// end (also for a fraction that came out NaN); monotonic in f, so blocks that
// meet at one computed edge cannot overlap.
double edgeAt(double start, double end, double f) {
    double edge = start + (end - start) * f;
    if (!(edge <= end))
        edge = end;
    if (!(edge >= start))
        edge = start;
    return edge;
}

// The entries of positive size, as shares of their sum, largest first (ties in
// input order); squarifying needs the descending order.
template <class T> std::vector<Entry> entriesOf(const std::vector<T>& items) {
    double total = 0;
    for (const T& item : items)
        total += static_cast<double>(item.Size);
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].Size > 0)
            entries.push_back({static_cast<double>(items[i].Size) / total, i});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.size > b.size; });
    return entries;
}

// The worst aspect ratio in a row whose sizes sum to sum, with largest and
// smallest as given. unit turns a size squared into a ratio: the remaining
// rectangle's long side over its short side, over the size it holds.
double worstRatio(double largest, double smallest, double sum, double unit) {
    const double spread = sum * sum * unit;
    return std::max(spread / smallest, largest / spread);
}

// Fills r with the entries (largest first): rows along the shorter side of
// what is left, each row grown while its worst aspect ratio does not get worse.
// Every step is constant work, so a row never costs more than its entries
// plus one.
void squarify(const std::vector<Entry>& entries, TreemapRect r, std::vector<TreemapRect>& out) {
    const std::size_t n = entries.size();
    out.assign(n, TreemapRect{});
    // What is left to place, summed from the smallest for accuracy.
    std::vector<double> left(n + 1, 0);
    for (std::size_t k = n; k-- > 0;)
        left[k] = left[k + 1] + entries[k].size;

    std::size_t i = 0;
    while (i < n) {
        const bool wide = r.Width() >= r.Height();
        const double longSide = wide ? r.Width() : r.Height();
        const double shortSide = wide ? r.Height() : r.Width();
        // Infinite or NaN for a flat remainder: then rows take everything
        // or one entry each, both of which end the loop.
        const double unit = longSide / shortSide / left[i];

        std::size_t j = i;
        double rowSum = 0;
        double best = 0;
        while (j < n) {
            const double sum = rowSum + entries[j].size;
            const double ratio = worstRatio(entries[i].size, entries[j].size, sum, unit);
            if (j > i && !(ratio <= best))
                break;
            best = ratio;
            rowSum = sum;
            ++j;
        }

        const bool last = j == n;
        // The row's strip runs across the short side.
        const double start = wide ? r.Left : r.Top;
        const double end = wide ? r.Right : r.Bottom;
        const double stripEnd = last ? end : edgeAt(start, end, rowSum / left[i]);
        const double sideStart = wide ? r.Top : r.Left;
        const double sideEnd = wide ? r.Bottom : r.Right;
        double along = sideStart;
        double cumulated = 0;
        for (std::size_t k = i; k < j; ++k) {
            cumulated += entries[k].size;
            const double next =
                k + 1 == j ? sideEnd : edgeAt(sideStart, sideEnd, cumulated / rowSum);
            out[k] = wide ? TreemapRect{start, along, stripEnd, next}
                          : TreemapRect{along, start, next, stripEnd};
            along = next;
        }
        if (wide)
            r.Left = stripEnd;
        else
            r.Top = stripEnd;
        i = j;
    }
}

// The group's room for its leaves: inside the padding and below the header,
// or without the header, or the whole block when even the padding leaves none.
TreemapRect contentOf(const TreemapRect& b, double padding, double header, bool& headerShown) {
    const TreemapRect withHeader{b.Left + padding, b.Top + padding + header, b.Right - padding,
                                 b.Bottom - padding};
    headerShown = header > 0 && hasArea(withHeader);
    if (hasArea(withHeader))
        return withHeader;
    const TreemapRect padded{b.Left + padding, b.Top + padding, b.Right - padding,
                             b.Bottom - padding};
    return hasArea(padded) ? padded : b;
}

} // namespace

TreemapLayout LayoutTreemap(const std::vector<TreemapGroup>& groups, const TreemapRect& bounds,
                            const TreemapOptions& options) {
    TreemapLayout layout;
    if (!hasArea(bounds))
        return layout;
    const double padding = nonNegative(options.Padding);
    const double header = nonNegative(options.Header);

    const std::vector<Entry> groupEntries = entriesOf(groups);
    std::vector<TreemapRect> groupRects;
    squarify(groupEntries, bounds, groupRects);

    std::vector<TreemapRect> leafRects;
    layout.Groups.reserve(groupEntries.size());
    for (std::size_t g = 0; g < groupEntries.size(); ++g) {
        TreemapGroupBlock block;
        block.Group = groupEntries[g].index;
        block.Bounds = groupRects[g];
        block.Content = contentOf(block.Bounds, padding, header, block.HeaderShown);
        block.FirstLeaf = layout.Leaves.size();

        const std::vector<Entry> leafEntries = entriesOf(groups[block.Group].Leaves);
        squarify(leafEntries, block.Content, leafRects);
        for (std::size_t k = 0; k < leafEntries.size(); ++k)
            layout.Leaves.push_back({block.Group, leafEntries[k].index, leafRects[k]});
        block.LeafCount = leafEntries.size();
        layout.Groups.push_back(block);
    }
    return layout;
}

TreemapHit HitTreemap(const TreemapLayout& layout, double x, double y) {
    TreemapHit hit;
    for (const TreemapGroupBlock& group : layout.Groups) {
        if (!group.Bounds.Contains(x, y))
            continue;
        hit.Group = &group;
        for (std::size_t k = group.FirstLeaf; k < group.FirstLeaf + group.LeafCount; ++k)
            if (layout.Leaves[k].Bounds.Contains(x, y)) {
                hit.Leaf = &layout.Leaves[k];
                break;
            }
        break;
    }
    return hit;
}
