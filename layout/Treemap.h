#pragma once

// A two-level squarified treemap (Bruls, Huizing, van Wijk): one block per
// unit sized by its total, inside it one block per routine or constant sized
// by its size. Plain doubles and indices only, so that the window and the
// HTML report draw the same picture.
//
// Zero sizes: a group or leaf of size 0 gets no block at all. A group of
// positive size whose leaves are all 0 (or that has none) gets an empty block.
// Every other entry gets a block, though in a tiny map its area may round to 0.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A rectangle by its edges, so that neighbours share an edge value exactly.
struct TreemapRect {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;

    double Width() const { return Right - Left; }
    double Height() const { return Bottom - Top; }
    // Half-open, so that a point on a shared edge lies in one block only.
    bool Contains(double x, double y) const {
        return x >= Left && x < Right && y >= Top && y < Bottom;
    }
    bool operator==(const TreemapRect&) const = default;
};

// A routine or a constant.
struct TreemapLeaf {
    std::string Name;
    std::uint64_t Size = 0;
    bool Constant = false;
};

// A unit (or the items without one, under a name the caller chooses). Size
// gives the block's share of the map; the leaves share the block's content in
// proportion to their own sizes, whatever their sum.
struct TreemapGroup {
    std::string Name;
    std::uint64_t Size = 0;
    std::vector<TreemapLeaf> Leaves;
};

struct TreemapOptions {
    double Padding = 0; // between a group's border and its leaves, on every side
    double Header = 0;  // room for the group's name above its leaves
};

struct TreemapGroupBlock {
    std::size_t Group = 0; // index into the input groups
    TreemapRect Bounds;
    TreemapRect Content; // where the leaves lie
    // False when the block is too small for the header (and then maybe the
    // padding too): the leaves take that room instead.
    bool HeaderShown = false;
    std::size_t FirstLeaf = 0; // this group's leaf blocks in TreemapLayout::Leaves
    std::size_t LeafCount = 0;
};

struct TreemapLeafBlock {
    std::size_t Group = 0; // index into the input groups
    std::size_t Leaf = 0;  // index into that group's leaves
    TreemapRect Bounds;
};

struct TreemapLayout {
    std::vector<TreemapGroupBlock> Groups; // largest first
    std::vector<TreemapLeafBlock> Leaves;  // by group block, largest first within each
};

// Lays the groups into bounds. Bounds that are not finite or have no area give
// an empty layout; a negative or not finite padding or header counts as 0.
// Takes O(n log n) for n entries.
TreemapLayout LayoutTreemap(const std::vector<TreemapGroup>& groups, const TreemapRect& bounds,
                            const TreemapOptions& options = {});

// The blocks under a point: the group block, and the leaf block when the
// point is on one (not on the group's header or padding). Null when none.
struct TreemapHit {
    const TreemapGroupBlock* Group = nullptr;
    const TreemapLeafBlock* Leaf = nullptr;
};
TreemapHit HitTreemap(const TreemapLayout& layout, double x, double y);
