/*
 * Checks the result table on its way from listing items to printed text: display names and item
 * rows, then the sort order, then the lines of the report. Most sort and report tests give their
 * tables as plain cell texts and compare what comes back with texts or names written out by hand.
 * Where the order of equal rows matters, a second sort written out here serves as the reference.
 * The limits at 8 and 16 bits are tested on both sides, so the last accepted value and the first
 * refused one are both fixed.
 */
#include "analysis/ListingAnalysis.h"
#include "platform/core/SysUtils.h"
#include "views/ResultTable.h"
#include "views/TextReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

using Rows = std::vector<std::vector<std::string>>;

namespace {
// Picks the column set, and with it how many cells tableOf reads from a row: two for Modules, five
// for Items.
enum class Kind { Modules, Items };

// A table from cell texts, header row first.
ResultTable tableOf(Kind kind, const Rows& rows) {
    // Both arms become the same span type, which the conditional needs. The columns come from the
    // kind, not from the header texts in rows[0].
    ResultTable table{kind == Kind::Modules ? std::span<const Column>(ModuleColumns)
                                            : std::span<const Column>(ItemColumns),
                      {}};
    // Row 0 is the header and gives no data row, so a table of only a header comes out with no
    // rows. Each further row must have every cell of its kind, and a size that std::stoul can
    // read, or it throws.
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& cells = rows[r];
        ResultRow row;
        row.Name = cells[0];
        if (kind == Kind::Modules) {
            row.Size = static_cast<std::uint32_t>(std::stoul(cells[1]));
        } else {
            // The text is kept beside its number because the address column sorts as text: "$100"
            // comes before "$FF".
            row.AddressText = cells[1];
            row.Address = AddressValue(cells[1]);
            row.Size = static_cast<std::uint32_t>(std::stoul(cells[2]));
            row.Unit = cells[3];
            // The type is one character: "R" is stored as 'R', and an empty cell as 0.
            row.Type = cells[4].empty() ? 0 : cells[4][0];
        }
        table.Rows.push_back(row);
    }
    return table;
}

// Names in the order the rows now stand, so one comparison of vectors checks a whole sort.
std::vector<std::string> column0(const ResultTable& table) {
    std::vector<std::string> names;
    for (const ResultRow& row : table.Rows)
        names.push_back(row.Name);
    return names;
}

// A routine has its name in the first field and leaves the second empty. Items filled the other
// way round are the constants, shown with type C in the rows below.
ROMItem routine(const std::string& name, const std::string& unit, std::uint32_t size = 1) {
    return {name, "", unit, size, "$0"};
}
} // namespace

// The selection is cut from the front of the name if it matches with case, then a single
// underscore is cut if one follows. So "Main_Loop" under "Main" loses "Main" and "_" and shows
// "Loop", "__init" keeps its second underscore, and "mainLoop" stays whole. A name equal to the
// selection shows as empty.
TEST(ResultViews, DisplayNames) {
    const struct {
        ROMItem item;
        std::string selection, shown;
    } cases[] = {
        {routine("MainLoop", "Main"), "Main", "Loop"},
        {routine("Main_Loop", "Main"), "Main", "Loop"},
        {routine("mainLoop", "Main"), "Main", "mainLoop"},
        {routine("Main", "Main"), "Main", ""},
        {routine("_init", "Main"), "Main", "init"},
        {routine("__init", "Main"), "Main", "_init"},
        {routine("MainX", "Main"), "Main", "X"},
        {routine("All__x", ""), "All__", "x"},
        {routine("_x", ""), "", "x"},
        {{"", "_Limit", "Motor", 4, "$0200"}, "Motor", "Limit"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayName(c.item, c.selection), c.shown) << c.item.RoutineName;
}

// "All__" takes the items of every unit, the empty selection just those without a unit. Other
// selections must equal the unit with case, so "motor" finds nothing although "Motor" has two
// items.
TEST(ResultViews, ItemRowsOfASelection) {
    const ROMItems items = {
        {"_Start", "", "Motor", 24, "$0100"},
        {"", "_Limit", "Motor", 4, "$0200"},
        {"_lost", "", "", 7, "$0300"},
    };
    const struct {
        std::string selection;
        Rows rows;
    } cases[] = {
        {"All__",
         {{"Start", "$0100", "24", "Motor", "R"},
          {"Limit", "$0200", "4", "Motor", "C"},
          {"lost", "$0300", "7", "", "R"}}},
        {"Motor", {{"Start", "$0100", "24", "Motor", "R"}, {"Limit", "$0200", "4", "Motor", "C"}}},
        {"", {{"lost", "$0300", "7", "", "R"}}},
        {"motor", {}},
    };
    for (const auto& c : cases) {
        ResultTable table{ItemColumns, {}};
        AddItemRows(table, items, c.selection);
        // TableCells puts the header row first, so front() exists even for the selection that
        // matches nothing.
        Rows got = TableCells(table);
        EXPECT_EQ(got.front(),
                  (std::vector<std::string>{"Name", "Address", "Size", "Unit", "Type"}));
        // Without the header, what is left compares directly with the expected data rows.
        got.erase(got.begin());
        EXPECT_EQ(got, c.rows) << c.selection;
    }
}

TEST(ResultViews, SixteenBitLimitsOfTheItemFill) {
    // 65537 is one more than 16 bits can count. This fill must fail before it adds a row, unlike
    // the next one, which fails after its last.
    ROMItems items(65537, routine("r", "U"));
    ResultTable table{ItemColumns, {}};
    EXPECT_THROW(AddItemRows(table, items, "U"), ERangeError);
    EXPECT_TRUE(table.Rows.empty()) << "no row written";

    // With 65535 items every row is written and the error comes only then, so the table is full
    // when the exception arrives. 65534 is the largest fill here that ends without one.
    items.resize(65535);
    EXPECT_THROW(AddItemRows(table, items, "All__"), EIntOverflow);
    ASSERT_EQ(table.Rows.size(), 65535u) << "row 65535 was written";
    EXPECT_EQ(table.Rows.back().Name, "r");
    items.resize(65534);
    // The failed fill left its rows behind. They are cleared so that the count below measures this
    // fill alone.
    table.Rows.clear();
    AddItemRows(table, items, "All__");
    EXPECT_EQ(table.Rows.size(), 65534u);
}

// Texts sort upwards with a to z folded to capitals, sizes downwards, and equal keys by name with
// case. Folding to capitals is what puts "b" before "_x": 'B' is 0x42 and '_' is 0x5F, while 'b'
// would be 0x62 and come after it. Sizes compare as unsigned, since as signed numbers 4294967295
// and 2147483648 would be negative and fall behind 5.
TEST(GridOrdering, Orders) {
    const Rows moduleHeader = {{"Name", "Size"}};
    const struct {
        const char* what;
        Kind kind;
        // Counted from 0: for modules 1 is the size, for items 1 to 4 are address, size, unit and
        // type.
        int column;
        Rows rows;
        std::vector<std::string> names;
    } cases[] = {
        {"case ignored, then name with case",
         Kind::Modules,
         0,
         {{"beta", "1"}, {"alpha", "2"}, {"Alpha", "3"}},
         {"Alpha", "alpha", "beta"}},
        {"letters before the underscore", Kind::Modules, 0, {{"_x", "1"}, {"b", "1"}}, {"b", "_x"}},
        {"shorter prefix first", Kind::Modules, 0, {{"ab", "1"}, {"a", "1"}}, {"a", "ab"}},
        {"bytes above 127 after letters",
         Kind::Modules,
         0,
         {{"\xe9t\xe9", "1"}, {"z", "1"}},
         {"z", "\xe9t\xe9"}},
        {"sizes largest first",
         Kind::Modules,
         1,
         {{"a", "900"}, {"b", "1000"}, {"c", "0"}},
         {"b", "a", "c"}},
        {"equal sizes by name with case",
         Kind::Modules,
         1,
         {{"alpha", "5"}, {"Zeta", "5"}},
         {"Zeta", "alpha"}},
        {"sizes above 2147483647",
         Kind::Modules,
         1,
         {{"a", "5"}, {"b", "4294967295"}, {"c", "2147483648"}},
         {"b", "c", "a"}},
        {"All__ first by size unless tied",
         Kind::Modules,
         1,
         {{"Motor", "28"}, {"All__", "28"}, {"Aaa", "28"}},
         {"Aaa", "All__", "Motor"}},
        {"addresses as text",
         Kind::Items,
         1,
         {{"a", "$FF", "1", "", "R"}, {"b", "$100", "1", "", "R"}},
         {"b", "a"}},
        {"item sizes",
         Kind::Items,
         2,
         {{"a", "$1", "3", "", "R"}, {"b", "$2", "30", "", "R"}},
         {"b", "a"}},
        {"unit as text",
         Kind::Items,
         3,
         {{"a", "", "1", "Zed", "R"}, {"b", "", "1", "abc", "R"}, {"c", "", "1", "", "R"}},
         {"c", "b", "a"}},
        {"the bytes around a to z fold to nothing",
         Kind::Items,
         0,
         {{"{", "", "1", "", "R"},
          {"z", "", "1", "", "R"},
          {"`", "", "1", "", "R"},
          {"@", "", "1", "", "R"},
          {"[", "", "1", "", "R"},
          {"a", "", "1", "", "R"}},
         {"@", "a", "z", "[", "`", "{"}},
        {"type: C before R, names with case",
         Kind::Items,
         4,
         {{"b", "", "1", "", "R"},
          {"a", "", "1", "", "C"},
          {"B", "", "1", "", "R"},
          {"A", "", "1", "", "C"}},
         {"A", "a", "B", "b"}},
    };
    for (const auto& c : cases) {
        // tableOf skips the first row, so a header has to go in front or the first data row of the
        // case would be lost.
        Rows rows = c.kind == Kind::Modules ? moduleHeader
                                            : Rows{{"Name", "Address", "Size", "Unit", "Type"}};
        rows.insert(rows.end(), c.rows.begin(), c.rows.end());
        ResultTable table = tableOf(c.kind, rows);
        SortTable(table, static_cast<std::uint8_t>(c.column));
        EXPECT_EQ(column0(table), c.names) << c.what;
    }
}

// The column is checked before the number of rows can make the sort trivial: column 2 of a module
// table throws even with a single row.
TEST(GridOrdering, NothingToOrderAndColumnsBeyondTheTable) {
    ResultTable headerOnly = tableOf(Kind::Modules, {{"Name", "Size"}});
    SortTable(headerOnly, 1);
    EXPECT_TRUE(headerOnly.Rows.empty());
    ResultTable one = tableOf(Kind::Modules, {{"Name", "Size"}, {"x", "1"}});
    EXPECT_THROW(SortTable(one, 2), ERangeError) << "a module table has two columns";
    EXPECT_NO_THROW(SortTable(one, 1));
}

// Rows equal in both keys end where the given partitioning leaves them; the
// reference here is the algorithm written as plain recursion.
TEST(GridOrdering, TiesEndInThePartitioningsOrder) {
    // Takes the rows by value and sorts that copy, so the caller's rows stay as they were for the
    // table under test. It compares texts only, so it suits the name, unit and type columns but
    // not sizes, which sort as numbers and downwards.
    auto reference = [](Rows rows, int column) {
        auto key = [&](int r) {
            return UpperCase(rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(column)]);
        };
        // Works on row indexes, not on rows, because the pivot below is also an index. The second
        // key is the name with its case, so "A" comes before "a" when the first keys are equal.
        auto compare = [&](int a, int b) {
            if (a == b)
                return 0;
            int c = key(a).compare(key(b));
            if (c == 0)
                c = rows[static_cast<std::size_t>(a)][0].compare(
                    rows[static_cast<std::size_t>(b)][0]);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        };
        // A std::function, since the lambda has to call itself by name. Both bounds are inclusive.
        std::function<void(int, int)> sort = [&](int l, int r) {
            int i, j, p;
            do {
                i = l;
                j = r;
                // The pivot is the position of the middle row, rounded down: for l = 1 and r = 4
                // it is row 2. Another choice of middle would leave equal rows in another order.
                p = (l + r) / 2;
                do {
                    // Neither scan checks a bound: the pivot row compares equal to itself and
                    // stops it, and after a swap the rows already exchanged do.
                    while (compare(i, p) < 0)
                        ++i;
                    while (compare(j, p) > 0)
                        --j;
                    if (i <= j) {
                        std::swap(rows[static_cast<std::size_t>(i)],
                                  rows[static_cast<std::size_t>(j)]);
                        // If the swap moved the pivot row, p follows it to its new place.
                        // Otherwise the scans would go on comparing with whatever row now stands
                        // at the old index.
                        if (p == i)
                            p = j;
                        else if (p == j)
                            p = i;
                        ++i;
                        --j;
                    }
                } while (i <= j);
                // The left part is sorted by recursion, the right part by going round the loop
                // again with l moved up to i.
                if (l < j)
                    sort(l, j);
                l = i;
            } while (i < r);
        };
        // Index 0 is the header and stays out of the sort. With only a header the call would be
        // sort(1, 0), which reads row 1 although there is none.
        if (rows.size() > 1)
            sort(1, static_cast<int>(rows.size()) - 1);
        return rows;
    };
    // A fixed seed, so a failing round comes back on the next run and its number in the message is
    // enough to find it.
    std::mt19937 random(42);
    for (int round = 0; round < 300; ++round) {
        Rows rows = {{"Name", "Address", "Size", "Unit", "Type"}};
        const int n = static_cast<int>(random() % 40);
        // Three names and two values in the sorted column give at most six different key pairs, so
        // from seven rows on some must tie. The address is different in each row and shows which
        // of the tied rows ended where.
        for (int i = 0; i < n; ++i)
            rows.push_back({std::string(1, "aAb"[random() % 3]), "$" + std::to_string(i), "1",
                            std::string(1, "xy"[random() % 2]), random() % 2 ? "R" : "C"});
        const int column = random() % 2 ? 3 : 4;
        ResultTable table = tableOf(Kind::Items, rows);
        SortTable(table, static_cast<std::uint8_t>(column));
        ASSERT_EQ(TableCells(table), reference(rows, column)) << "round " << round;
    }
    // Names that differ, some only in case, past a long common beginning or
    // within their first sixteen bytes: no two rows equal by name, and by
    // unit only where the names differ. Their bytes include those on either
    // side of a to z and beyond ASCII, which fold to nothing.
    for (int round = 0; round < 100; ++round) {
        Rows rows = {{"Name", "Address", "Size", "Unit", "Type"}};
        const int n = static_cast<int>(random() % 60);
        std::set<std::string> names;
        // Names already in the set add nothing, so the loop runs until n different ones are there.
        while (static_cast<int>(names.size()) < n) {
            std::string name = std::string(random() % 24, 'c') + "onst_";
            // Adds one to four bytes, as k starts at 0 to 3 and the loop includes 0. The 14 is the
            // number of characters in the literal and must change with it.
            for (int k = static_cast<int>(random() % 4); k >= 0; --k)
                name += "aAbB_9zZ`{@[\xe9\xc9"[random() % 14];
            names.insert(name);
        }
        int i = 0;
        for (const std::string& name : names)
            rows.push_back({name, "$" + std::to_string(i++), "1",
                            std::string(random() % 20, 'u') + "xy"[random() % 2], "R"});
        // The set hands out its names in sorted order, so they are mixed before sorting. The
        // header keeps its place at the front.
        std::shuffle(rows.begin() + 1, rows.end(), random);
        for (const int column : {0, 3}) {
            ResultTable table = tableOf(Kind::Items, rows);
            SortTable(table, static_cast<std::uint8_t>(column));
            ASSERT_EQ(TableCells(table), reference(rows, column))
                << "round " << round << ", column " << column;
        }
    }
}

TEST(TextReport, ModuleExampleLineByLine) {
    const Rows grid = {{"Name", "Size"}, {"All__", "1234"}, {"main", "1234"}};
    const std::vector<std::string> lines = BuildTableReport(grid, ModuleReportTitle("Motor"));
    // Eleven is the full width of a row: five for "All__", two blanks and four digits.
    const std::string dashes(11, '-');
    EXPECT_EQ(lines, (std::vector<std::string>{"Units of project \"Motor\"", dashes, "Name   Size",
                                               dashes, "All__  1234", "main   1234", dashes}));
}

TEST(TextReport, ItemReportWithoutDataRowsAndEmptyCells) {
    // With no data rows the closing line of dashes directly follows the one under the header.
    const Rows empty = {{"Name", "Address", "Size", "Unit", "Type"}};
    const std::vector<std::string> lines = BuildTableReport(empty, ItemReportTitle("P", "Main"));
    // The header's own length: 4 + 2 + 7 + 3 + 4 + 3 + 4 + 3 + 4 = 34, with a gap of two after the
    // first column and three after the others.
    const std::string dashes(34, '-');
    EXPECT_EQ(lines, (std::vector<std::string>{"Routines/Constants of project \"P\", unit \"Main\"",
                                               dashes, "Name  Address   Size   Unit   Type", dashes,
                                               dashes}));

    const Rows withBlanks = {{"Name", "Address", "Size", "Unit", "Type"},
                             {"lost", "$0300", "7", "", "R"},
                             {"x", "$1", "12", "Motor", ""}};
    const std::vector<std::string> rows = BuildTableReport(withBlanks, "t");
    EXPECT_EQ(rows[4], "lost  $0300     7      " + std::string(8, ' ') + "R");
    EXPECT_EQ(rows[5], "x     $1        12     Motor   ") << "an empty last cell leaves blanks";
}

// The rows' report, whose widths are measured without writing the cells,
// lays them out as the report of their texts does: sizes of every number of
// digits, cells left empty.
TEST(TextReport, RowsLaidOutAsTheirTexts) {
    const Rows rows = {{"Name", "Address", "Size", "Unit", "Type"},
                       {"a", "$1", "9", "U", "R"},
                       {"", "", "9999", "", ""},
                       {"b", "$2", "10000", "Unit", "C"},
                       {"c", "", "4294967295", "", "R"},
                       {"d", "$3", "0", "", ""}};
    // The header alone, one data row, then all: the size column is first as wide as its title, and
    // in the last round ten digits wide for 4294967295.
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}, rows.size()}) {
        const Rows some(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count));
        const ResultTable table = tableOf(Kind::Items, some);
        std::string fromRows;
        AppendTableReport(fromRows, table, "T");
        std::string fromTexts;
        AppendTableReport(fromTexts, TableCells(table), "T");
        EXPECT_EQ(fromRows, fromTexts) << count;
    }
}

// Each column counts as its longest cell plus three, and the sum may reach 255 but not 256. So 253
// + 3 fails for one column, and 246 + 3 + 7 for two.
TEST(TextReport, WidthsBeyondEightBitsAreRangeErrors) {
    const struct {
        Rows rows;
        bool fails;
    } cases[] = {
        {{{std::string(255, 'x'), "Size"}}, true}, // 258 + 7 > 255
        {{{std::string(256, 'x')}}, true},         // a cell of 256
        {{{std::string(252, 'x')}}, false},        // 252 + 3 = 255
        {{{std::string(253, 'x')}}, true},
        {{{std::string(245, 'x'), "Size"}}, false}, // 248 + 7 = 255
        {{{std::string(246, 'x'), "Size"}}, true},
    };
    for (const auto& c : cases) {
        const Rows& grid = c.rows;
        if (c.fails) {
            EXPECT_THROW(BuildTableReport(grid, "t"), ERangeError) << c.rows[0][0].size();
        } else {
            EXPECT_NO_THROW(BuildTableReport(grid, "t")) << c.rows[0][0].size();
        }
    }
    // 65538 rows, header included, are too many for the default call. Passing false as the last
    // argument lifts that limit, and the result has four lines more than the grid: the title and
    // three lines of dashes.
    const Rows tall(65538, {"a", "b"});
    EXPECT_THROW(BuildTableReport(tall, "t"), ERangeError);
    EXPECT_EQ(BuildTableReport(tall, "t", false).size(), 65538u + 4) << "reports of our own";
}
