/*
 * Checks the treemap layout, which divides a rectangle among groups and each group's content among
 * its leaves, and the search for the block under a point. Helpers build groups, some with sizes
 * from a seeded generator, and expectSound tests a finished layout against the general rules:
 * counts, containment, coverage, overlap and proportional areas. The random, large and degenerate
 * cases go through it, while the other tests compare exact coordinates or the shape of the blocks.
 * Blocks refer back to the input by index, so the groups must be kept beside the layout.
 */
#include "layout/Treemap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// TreemapRect and not in the unnamed one below.
static void PrintTo(const TreemapRect& r, std::ostream* out) {
    *out << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}

namespace {

constexpr std::uint64_t maxSize = std::numeric_limits<std::uint64_t>::max();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TreemapGroup group(const std::string& name, std::uint64_t size,
                   std::vector<std::uint64_t> leafSizes = {}) {
    // The size is taken as given and need not match the leaves, which some cases rely on. Every
    // third leaf, those at 2, 5, 8 and so on, has its last member set to true.
    TreemapGroup g{name, size, {}};
    for (std::size_t i = 0; i < leafSizes.size(); ++i)
        g.Leaves.push_back({name + "_" + std::to_string(i), leafSizes[i], i % 3 == 2});
    return g;
}

// A group whose size is the sum of its leaves, as a unit's total is.
TreemapGroup unitOf(const std::string& name, std::vector<std::uint64_t> leafSizes) {
    std::uint64_t total = 0;
    for (std::uint64_t s : leafSizes)
        total += s;
    return group(name, total, std::move(leafSizes));
}

// The share of outer's area that inner covers, without multiplying two
// lengths (which could overflow for huge bounds).
double shareOf(const TreemapRect& inner, const TreemapRect& outer) {
    // Dividing first also helps tiny bounds: 1e-300 times 2e-300 would underflow to 0 and then be
    // a divisor. The outer rectangle must have a width and a height above 0.
    return inner.Width() / outer.Width() * (inner.Height() / outer.Height());
}

bool finiteRect(const TreemapRect& r) {
    // A rectangle of no width or height passes, since very large padding or extreme sizes may
    // leave one.
    return std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) &&
           std::isfinite(r.Bottom) && r.Left <= r.Right && r.Top <= r.Bottom;
}

// Compared without any tolerance: an edge may coincide with the parent's, but rounding must not
// carry it even one step beyond.
bool inside(const TreemapRect& inner, const TreemapRect& outer) {
    return inner.Left >= outer.Left && inner.Right <= outer.Right && inner.Top >= outer.Top &&
           inner.Bottom <= outer.Bottom;
}

double aspect(const TreemapRect& r) {
    // At least 1 for any rectangle with an area, and 1 only for a square; lying and standing
    // shapes count alike.
    return std::max(r.Width() / r.Height(), r.Height() / r.Width());
}

// The first pair of rectangles that share some area, or none: a sweep over
// the left edges, so that tens of thousands of blocks stay cheap to check.
std::optional<std::pair<std::size_t, std::size_t>> overlap(const std::vector<TreemapRect>& rects) {
    // Indices are sorted instead of the rectangles, so that the pair returned names positions in
    // the caller's list.
    std::vector<std::size_t> order(rects.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return rects[a].Left < rects[b].Left; });
    for (std::size_t i = 0; i < order.size(); ++i) {
        const TreemapRect& a = rects[order[i]];
        // With the left edges in order, the first one at or beyond a's right edge ends the search,
        // as no later rectangle can reach back to a.
        for (std::size_t j = i + 1; j < order.size() && rects[order[j]].Left < a.Right; ++j) {
            const TreemapRect& b = rects[order[j]];
            // Strictly greater, so blocks that merely touch along an edge do not clash, nor does
            // one without area.
            if (std::min(a.Right, b.Right) > std::max(a.Left, b.Left) &&
                std::min(a.Bottom, b.Bottom) > std::max(a.Top, b.Top))
                return std::make_pair(order[i], order[j]);
        }
    }
    return std::nullopt;
}

// The smallest rectangle around all of rects.
TreemapRect hull(const std::vector<TreemapRect>& rects) {
    // The list must not be empty; the callers test that first.
    TreemapRect h = rects.front();
    for (const TreemapRect& r : rects)
        h = {std::min(h.Left, r.Left), std::min(h.Top, r.Top), std::max(h.Right, r.Right),
             std::max(h.Bottom, r.Bottom)};
    return h;
}

// Everything the layout promises for any input: one block per entry of
// positive size and none for the rest, all finite, each inside its parent and
// reaching its edges, siblings apart, and areas in proportion to sizes.
void expectSound(const std::vector<TreemapGroup>& groups, const TreemapRect& bounds,
                 const TreemapLayout& layout, double tolerance = 1e-9) {
    // Summed as double because the 64-bit sum would wrap for groups of the largest size.
    double total = 0;
    std::size_t positiveGroups = 0;
    for (const TreemapGroup& g : groups) {
        total += static_cast<double>(g.Size);
        positiveGroups += g.Size > 0;
    }
    // A failed ASSERT leaves only this function; the calling test goes on with its next input.
    ASSERT_EQ(layout.Groups.size(), positiveGroups);

    std::vector<bool> seen(groups.size(), false);
    std::vector<TreemapRect> groupRects;
    std::size_t nextLeaf = 0;
    // Blocks need not come in the order of the input, so each one's index leads back to its group
    // and the flags catch a group laid out twice.
    for (const TreemapGroupBlock& block : layout.Groups) {
        ASSERT_LT(block.Group, groups.size());
        const TreemapGroup& g = groups[block.Group];
        SCOPED_TRACE("group " + g.Name);
        ASSERT_FALSE(seen[block.Group]) << "one block per group";
        seen[block.Group] = true;
        ASSERT_TRUE(finiteRect(block.Bounds));
        ASSERT_TRUE(finiteRect(block.Content));
        EXPECT_TRUE(inside(block.Bounds, bounds));
        EXPECT_TRUE(inside(block.Content, block.Bounds));
        EXPECT_NEAR(shareOf(block.Bounds, bounds), static_cast<double>(g.Size) / total, tolerance);
        groupRects.push_back(block.Bounds);

        // The leaf blocks of all groups lie in one list, each group owning an unbroken run that
        // starts where the previous group's ended.
        ASSERT_EQ(block.FirstLeaf, nextLeaf) << "leaf blocks follow their group blocks";
        double leafTotal = 0;
        std::size_t positiveLeaves = 0;
        for (const TreemapLeaf& leaf : g.Leaves) {
            leafTotal += static_cast<double>(leaf.Size);
            positiveLeaves += leaf.Size > 0;
        }
        ASSERT_EQ(block.LeafCount, positiveLeaves);
        ASSERT_LE(block.FirstLeaf + block.LeafCount, layout.Leaves.size());
        std::vector<bool> leafSeen(g.Leaves.size(), false);
        std::vector<TreemapRect> leafRects;
        for (std::size_t k = block.FirstLeaf; k < block.FirstLeaf + block.LeafCount; ++k) {
            const TreemapLeafBlock& leaf = layout.Leaves[k];
            ASSERT_EQ(leaf.Group, block.Group);
            ASSERT_LT(leaf.Leaf, g.Leaves.size());
            ASSERT_FALSE(leafSeen[leaf.Leaf]) << "one block per leaf";
            leafSeen[leaf.Leaf] = true;
            ASSERT_TRUE(finiteRect(leaf.Bounds));
            EXPECT_TRUE(inside(leaf.Bounds, block.Content)) << g.Leaves[leaf.Leaf].Name;
            // Shares are taken of the leaves' own sum and not of the group's size: leaves 1 and 2
            // in a group of 100 fill a third and two thirds of its content. With no positive leaf
            // this loop does not run, so the sum is never 0 here.
            const double share = static_cast<double>(g.Leaves[leaf.Leaf].Size) / leafTotal;
            // A content without area cannot be divided by, so proportions are left unchecked there
            // while containment still holds.
            if (block.Content.Width() > 0 && block.Content.Height() > 0) {
                EXPECT_NEAR(shareOf(leaf.Bounds, block.Content), share, tolerance)
                    << g.Leaves[leaf.Leaf].Name;
            }
            leafRects.push_back(leaf.Bounds);
        }
        if (!leafRects.empty()) {
            // Exact equality: the outermost blocks must take over the content's edges themselves,
            // since edges reached by adding up widths would be off by rounding.
            EXPECT_EQ(hull(leafRects), block.Content) << "the leaves fill the content to its edges";
        }
        nextLeaf += block.LeafCount;
        const auto clash = overlap(leafRects);
        // The pair is read only when the check fails, and then it exists; the streamed part is not
        // evaluated otherwise.
        EXPECT_FALSE(clash) << "leaf blocks " << clash->first << " and " << clash->second;
    }
    // Leaf blocks that belong to no group's run would show up here.
    EXPECT_EQ(nextLeaf, layout.Leaves.size());
    if (!groupRects.empty()) {
        EXPECT_EQ(hull(groupRects), bounds) << "the groups fill the bounds to their edges";
    }
    const auto clash = overlap(groupRects);
    EXPECT_FALSE(clash) << "group blocks " << clash->first << " and " << clash->second;
}

// Sizes from a fixed seed; the engine's output is the same on every platform
// (the standard distributions are not, so none is used).
struct Sizes {
    std::mt19937_64 engine;
    explicit Sizes(std::uint64_t seed) : engine(seed) {}
    // Gives 0 to bound - 1, so the bound must be above 0.
    std::uint64_t below(std::uint64_t bound) { return engine() % bound; }
    // Mostly small with a long tail, plus some zeros, as routine sizes are.
    std::uint64_t size() {
        const std::uint64_t kind = below(10);
        // Of ten kinds, one gives 0, six give 1 to 64 and three give 1 to 4000.
        return kind == 0 ? 0 : kind < 7 ? 1 + below(64) : 1 + below(4000);
    }
    std::vector<TreemapGroup> groups(std::size_t count, std::size_t maxLeaves) {
        std::vector<TreemapGroup> out;
        for (std::size_t g = 0; g < count; ++g) {
            // From none to maxLeaves inclusive. A group without leaves, or with zeros alone, gets
            // the total 0 and must then have no block.
            std::vector<std::uint64_t> leaves(below(maxLeaves + 1));
            for (std::uint64_t& s : leaves)
                s = size();
            out.push_back(unitOf("U" + std::to_string(g), leaves));
        }
        return out;
    }
};

// 800 by 600 and away from the origin, so a layout that forgot to add the left or top offset would
// fall outside.
const TreemapRect screen{10, 20, 810, 620};

} // namespace

TEST(TreemapLayout, RandomInputsKeepEveryPromise) {
    Sizes sizes(14);
    // Besides the screen there are a flat strip, a narrow column that starts at negative
    // coordinates, and a unit square in which padding of 2 and a header of 14 cannot fit.
    const TreemapRect boundsList[] = {screen, {0, 0, 300, 40}, {-5, -5, 7, 900}, {0, 0, 1, 1}};
    const TreemapOptions optionsList[] = {{}, {2, 14}, {0.5, 0}};
    for (int round = 0; round < 40; ++round) {
        // About one round in four allows up to 400 leaves in a group, the others up to 25.
        const auto groups = sizes.groups(1 + sizes.below(30), sizes.below(4) == 0 ? 400 : 25);
        for (const TreemapRect& bounds : boundsList)
            for (const TreemapOptions& options : optionsList) {
                SCOPED_TRACE("round " + std::to_string(round) + " bounds width " +
                             std::to_string(bounds.Width()) + " padding " +
                             std::to_string(options.Padding));
                expectSound(groups, bounds, LayoutTreemap(groups, bounds, options));
            }
    }
}

TEST(TreemapLayout, ThirtyThousandItems) {
    Sizes sizes(30000);
    std::vector<TreemapGroup> groups = sizes.groups(40, 100);
    std::vector<std::uint64_t> many(30000);
    for (std::uint64_t& s : many)
        s = sizes.size();
    many[7] = 1'000'000; // one giant beside a crowd of tiny ones
    groups.push_back(unitOf("Big", many));
    groups.push_back(group("(no unit)", 12, {5, 7}));
    const TreemapLayout layout = LayoutTreemap(groups, screen, {2, 14});
    expectSound(groups, screen, layout);
    // About a tenth of the sizes are 0 and get no block, which leaves some 27000 of the big group;
    // the 40 smaller groups supply the margin.
    EXPECT_GT(layout.Leaves.size(), 27000u);
}

// The worked example of Bruls, Huizing and van Wijk: 6, 6, 4, 3, 2, 2, 1 in
// a 6 x 4 rectangle.
TEST(TreemapLayout, PublishedExample) {
    // The sizes add up to 24, the area of 6 x 4, so each size is its block's area. The two sixes
    // fill a column 3 wide, each 2 high. 4 and 3 then share a row 7/3 high, with widths 12/7 and
    // 9/7. 2, 2 and 1 take the last 5/3 of the height, with widths 1.2, 1.2 and 0.6.
    const std::vector<TreemapGroup> groups = {group("G", 24, {6, 6, 4, 3, 2, 2, 1})};
    const TreemapLayout layout = LayoutTreemap(groups, {0, 0, 6, 4});
    ASSERT_EQ(layout.Leaves.size(), 7u);
    const TreemapRect expected[] = {
        {0, 0, 3, 2},
        {0, 2, 3, 4},
        {3, 0, 3 + 12.0 / 7, 7.0 / 3},
        {3 + 12.0 / 7, 0, 6, 7.0 / 3},
        {3, 7.0 / 3, 4.2, 4},
        {4.2, 7.0 / 3, 5.4, 4},
        {5.4, 7.0 / 3, 6, 4},
    };
    for (std::size_t k = 0; k < 7; ++k) {
        const TreemapRect& got = layout.Leaves[k].Bounds;
        // The sizes are given in descending order, so the blocks keep the input's order; equal
        // sizes must not change places.
        EXPECT_EQ(layout.Leaves[k].Leaf, k);
        EXPECT_NEAR(got.Left, expected[k].Left, 1e-12) << k;
        EXPECT_NEAR(got.Top, expected[k].Top, 1e-12) << k;
        EXPECT_NEAR(got.Right, expected[k].Right, 1e-12) << k;
        EXPECT_NEAR(got.Bottom, expected[k].Bottom, 1e-12) << k;
    }
}

TEST(TreemapLayout, AspectRatiosBeatASliceLayout) {
    // Equal sizes that tile the bounds exactly come out as squares.
    const struct {
        std::size_t count;
        TreemapRect bounds;
    } tilings[] = {{4, {0, 0, 2, 2}}, {6, {0, 0, 3, 2}}, {16, {0, 0, 40, 40}}, {12, {0, 0, 3, 4}}};
    for (const auto& t : tilings) {
        const std::vector<TreemapGroup> groups = {
            unitOf("G", std::vector<std::uint64_t>(t.count, 5))};
        for (const TreemapLeafBlock& leaf : LayoutTreemap(groups, t.bounds).Leaves)
            EXPECT_NEAR(aspect(leaf.Bounds), 1.0, 1e-9) << t.count << " items";
    }

    // Random sizes: the area-weighted mean aspect ratio stays near square,
    // far below that of slicing the bounds into strips.
    Sizes sizes(7);
    for (int round = 0; round < 30; ++round) {
        std::vector<std::uint64_t> leafSizes(20 + sizes.below(500));
        // No size may be 0 here: its strip would have an infinite aspect ratio times a share of 0,
        // which is not a number and fails the comparison.
        for (std::uint64_t& s : leafSizes)
            s = 1 + sizes.below(1000);
        const std::vector<TreemapGroup> groups = {unitOf("G", leafSizes)};
        double total = 0;
        for (std::uint64_t s : leafSizes)
            total += static_cast<double>(s);
        double squarified = 0;
        // Weighted by area, so that a few thin but tiny blocks count little; the weights add up to
        // 1 because the leaves fill the whole screen.
        for (const TreemapLeafBlock& leaf : LayoutTreemap(groups, screen).Leaves)
            squarified += aspect(leaf.Bounds) * shareOf(leaf.Bounds, screen);
        double sliced = 0;
        for (std::uint64_t s : leafSizes) {
            const double share = static_cast<double>(s) / total;
            // A leaf with a hundredth of the total would be a strip 8 wide and 600 high, with an
            // aspect ratio of 75.
            const TreemapRect strip{0, 0, screen.Width() * share, screen.Height()};
            sliced += aspect(strip) * share;
        }
        EXPECT_LT(squarified, 1.6) << "round " << round;
        EXPECT_LT(squarified * 10, sliced) << "round " << round;
    }
}

TEST(TreemapLayout, DegenerateInputs) {
    const struct {
        const char* what;
        std::vector<TreemapGroup> groups;
        TreemapRect bounds;
        TreemapOptions options;
        // Groups of size 0 get no block and take their leaves with them, while a positive group
        // without positive leaves still gets its own block. Bounds that are not finite or have no
        // area give an empty layout; so do edges at -1.5e308 and 1.5e308, each finite but with a
        // width that overflows.
        std::size_t groupBlocks, leafBlocks;
    } cases[] = {
        {"nothing", {}, screen, {}, 0, 0},
        {"only zero groups", {group("A", 0), group("B", 0, {3})}, screen, {}, 0, 0},
        {"zero group among others", {group("A", 0, {3}), unitOf("B", {1})}, screen, {}, 1, 1},
        {"group without leaves", {group("A", 10)}, screen, {2, 14}, 1, 0},
        {"group of zero leaves", {group("A", 10, {0, 0})}, screen, {2, 14}, 1, 0},
        {"zero leaves among others", {unitOf("A", {0, 4, 0, 1})}, screen, {2, 14}, 1, 2},
        {"group bigger than its leaves",
         {group("A", 100, {1, 2}), group("B", 1)},
         screen,
         {},
         2,
         2},
        {"huge sizes",
         {unitOf("A", {maxSize / 2, 1}), group("B", maxSize, {maxSize})},
         screen,
         {1, 10},
         2,
         3},
        {"size 1 beside the largest", {group("A", maxSize), group("B", 1, {1})}, screen, {}, 2, 1},
        {"tiny bounds",
         {unitOf("A", {3, 2, 1}), unitOf("B", {4})},
         {0, 0, 1e-300, 2e-300},
         {},
         2,
         4},
        {"huge bounds",
         {unitOf("A", {3, 2, 1}), unitOf("B", {4})},
         {-1e300, 0, 1e300, 1e300},
         {},
         2,
         4},
        {"needle bounds",
         {unitOf("A", {3, 2, 1}), unitOf("B", {4, 4})},
         {0, 0, 1e9, 1e-9},
         {},
         2,
         5},
        {"padding larger than the blocks",
         {unitOf("A", {1, 2}), unitOf("B", {3})},
         screen,
         {1e6, 1e6},
         2,
         3},
        {"padding not a number", {unitOf("A", {1, 2})}, screen, {notANumber, -3}, 1, 2},
        {"padding infinite", {unitOf("A", {1, 2})}, screen, {inf, inf}, 1, 2},
        {"no width", {unitOf("A", {1})}, {5, 5, 5, 50}, {}, 0, 0},
        {"negative height", {unitOf("A", {1})}, {0, 10, 5, 0}, {}, 0, 0},
        {"bounds not a number", {unitOf("A", {1})}, {0, 0, notANumber, 5}, {}, 0, 0},
        {"infinite bounds", {unitOf("A", {1})}, {0, 0, inf, 5}, {}, 0, 0},
        {"width beyond a double", {unitOf("A", {1})}, {-1.5e308, 0, 1.5e308, 5}, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TreemapLayout layout = LayoutTreemap(c.groups, c.bounds, c.options);
        EXPECT_EQ(layout.Groups.size(), c.groupBlocks);
        EXPECT_EQ(layout.Leaves.size(), c.leafBlocks);
        // Skipped for empty results, because expectSound wants a block for every positive group
        // and unusable bounds give none. The wider tolerance allows for the rounding at these
        // extreme sizes and bounds.
        if (c.groupBlocks > 0)
            expectSound(c.groups, c.bounds, layout, 1e-6);
    }
}

TEST(TreemapLayout, HeaderAndPaddingMakeWayWhenThereIsNoRoom) {
    // Padding goes on all four sides and the header below the top one, so the content of the first
    // case starts at 2 + 14 = 16. At height 16 the header and both paddings need 18, so the header
    // goes first and the padding stays. At height 3 even the paddings' 4 do not fit, and the
    // content is the whole block.
    const struct {
        TreemapRect bounds;
        TreemapOptions options;
        TreemapRect content;
        bool headerShown;
    } cases[] = {
        {{0, 0, 100, 50}, {2, 14}, {2, 16, 98, 48}, true},
        {{0, 0, 100, 50}, {0, 14}, {0, 14, 100, 50}, true},
        {{0, 0, 100, 50}, {2, 0}, {2, 2, 98, 48}, false},
        {{0, 0, 100, 16}, {2, 14}, {2, 2, 98, 14}, false}, // the header would leave no room
        {{0, 0, 100, 3}, {2, 14}, {0, 0, 100, 3}, false},  // nor would the padding
    };
    for (const auto& c : cases) {
        // A single group takes all of the bounds, so its block is known and only the content
        // varies.
        const TreemapLayout layout = LayoutTreemap({unitOf("A", {1, 3})}, c.bounds, c.options);
        ASSERT_EQ(layout.Groups.size(), 1u);
        EXPECT_EQ(layout.Groups[0].Bounds, c.bounds);
        EXPECT_EQ(layout.Groups[0].Content, c.content) << c.bounds.Height();
        EXPECT_EQ(layout.Groups[0].HeaderShown, c.headerShown) << c.bounds.Height();
    }
}

TEST(TreemapLayout, HitFindsTheBlocksUnderAPoint) {
    // Motor (6 of 10) is the left column, Pump the right one; each has a
    // 10-high header and its leaves below it, Motor's larger leaf on the left.
    const std::vector<TreemapGroup> groups = {group("Pump", 4, {4}), group("Motor", 6, {2, 0, 4})};
    // Motor comes second in the input but is larger, so it is placed first, 60 of the 100 wide.
    // Below the header its leaves of 4 and 2 split that width at 40; the leaf of size 0 in between
    // has no block, yet still counts in the indices, which is why the larger leaf is number 2.
    const TreemapLayout layout = LayoutTreemap(groups, {0, 0, 100, 60}, {0, 10});
    const struct {
        // Left and top edges belong to a block, right and bottom ones do not, so each point on a
        // shared edge has one owner: x = 60 is Pump and 59.99 is Motor. A coordinate that is not a
        // number hits nothing.
        double x, y;
        const char* group; // "" for none
        int leaf;          // -1 for none
    } cases[] = {
        {1, 1, "Motor", -1},                           // Motor's header
        {30, 30, "Motor", 2},    {40, 55, "Motor", 0}, // the shared edge belongs to the right block
        {39.99, 55, "Motor", 2}, {60, 0, "Pump", -1},      {59.99, 30, "Motor", 0},
        {80, 30, "Pump", 0},     {100, 30, "", -1}, // the right edge is outside
        {-1, 30, "", -1},        {notANumber, 30, "", -1},
    };
    for (const auto& c : cases) {
        const TreemapHit hit = HitTreemap(layout, c.x, c.y);
        // Without a group block there is no index to follow, so the empty name stands for a miss.
        const std::string name = hit.Group ? groups[hit.Group->Group].Name : "";
        EXPECT_EQ(name, c.group) << c.x << ", " << c.y;
        EXPECT_EQ(hit.Leaf ? static_cast<int>(hit.Leaf->Leaf) : -1, c.leaf) << c.x << ", " << c.y;
        if (hit.Leaf) {
            // A leaf is never hit without its group, and both must name the same one; a header hit
            // gives the group alone.
            EXPECT_EQ(hit.Leaf->Group, hit.Group->Group);
        }
    }
}
