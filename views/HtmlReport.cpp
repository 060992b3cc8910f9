/*
 * Assembles the HTML of a single build's report and of a comparison of two builds by appending
 * fragments in page order to one string, opened by head() and closed by tail(). Small helpers turn
 * names, sizes and changes into table cells, rows and SVG rectangles. The markup is tied to the
 * style and script constants: class names select colours, class n marks a numeric column, and
 * data-v holds the number the script sorts by. The comparison also hands treemap() a colour map,
 * whose keys must be built from the same unit and leaf names that the treemap groups use.
 */
#include "Formats.h"

#include "analysis/ListingAnalysis.h"
#include "layout/Treemap.h"
#include "platform/core/SysUtils.h"
#include "project/Totals.h"
#include "views/CallReport.h"
#include "views/Escaping.h"
#include "views/RamReport.h"
#include "views/Summaries.h"
#include "views/TextReport.h"
#include "views/TreemapModel.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

namespace {

// The selectors must match the class names written further down: grew, new, shrank and removed
// come from diffRowClass, c marks the two change columns, and met, warned and exceeded are budget
// status names.
const char* const style = R"(
body{font:14px/1.4 system-ui,sans-serif;margin:24px;color:#1d2330;background:#fff}
h1{font-size:20px;margin:0 0 12px}h2{font-size:16px;margin:24px 0 8px}
.facts p{margin:2px 0}.fill{width:420px;height:14px;background:#e4e8f0;border-radius:3px;overflow:hidden;margin:6px 0}
.fill div{height:100%;background:#3b7dd8}
table{border-collapse:collapse;margin:4px 0 8px}th,td{padding:3px 10px;border-bottom:1px solid #e4e8f0;text-align:left}
td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}
th{cursor:pointer;background:#f3f5f9;user-select:none}th[aria-sort=ascending]::after{content:" \25B2"}
th[aria-sort=descending]::after{content:" \25BC"}tfoot td{font-weight:600}
.met{color:#1d7a36}.warned{color:#a86400}.exceeded{color:#b3261e;font-weight:600}
tr.grew td.c,tr.new td.c{color:#b3261e}tr.shrank td.c,tr.removed td.c{color:#1d7a36}
tr.new{background:#fdf0ef}tr.removed{background:#eef8f0}
svg text{font:11px system-ui,sans-serif;pointer-events:none}
.note{color:#5b6475}
tr[data-calls]{cursor:pointer}tr.calls td{background:#f7f9fc;color:#3a4356;font-size:13px}
)";

// Sorts a table by the clicked column: numbers by data-v, text by its letters.
const char* const script = R"(
document.querySelectorAll("table.sortable").forEach(function (table) {
  table.querySelectorAll("thead th").forEach(function (th, column) {
    th.addEventListener("click", function () {
      var up = th.getAttribute("aria-sort") !== "ascending";
      table.querySelectorAll("thead th").forEach(function (h) { h.removeAttribute("aria-sort"); });
      th.setAttribute("aria-sort", up ? "ascending" : "descending");
      var body = table.tBodies[0];
      body.querySelectorAll("tr.calls").forEach(function (row) { row.remove(); });
      var rows = Array.prototype.slice.call(body.rows);
      var numeric = th.classList.contains("n");
      rows.sort(function (a, b) {
        var x = a.cells[column], y = b.cells[column];
        var r = numeric ? (parseFloat(x.dataset.v || "NaN") || 0) - (parseFloat(y.dataset.v || "NaN") || 0)
                        : x.textContent.localeCompare(y.textContent);
        return up ? r : -r;
      });
      rows.forEach(function (row) { body.appendChild(row); });
    });
  });
});
document.querySelectorAll("tr[data-calls]").forEach(function (row) {
  row.addEventListener("click", function () {
    var next = row.nextElementSibling;
    if (next && next.className === "calls") { next.remove(); return; }
    var shown = document.createElement("tr"), cell = document.createElement("td");
    shown.className = "calls";
    cell.colSpan = row.cells.length;
    cell.textContent = row.dataset.calls;
    shown.appendChild(cell);
    row.after(shown);
  });
});
)";

// Leaves the body element open for tail() to close, so both pages have to start with one and end
// with the other. The title is escaped, while the style text goes in as it stands.
std::string head(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           HtmlText(title) + "</title>\n<style>" + style + "</style>\n</head>\n<body>\n<h1>" +
           HtmlText(title) + "</h1>\n";
}

// The script stands after the content because it looks up the tables and rows as soon as it runs;
// placed in the head it would find none of them.
std::string tail() {
    return std::string("<script>") + script + "</script>\n</body>\n</html>\n";
}

// The block of build facts: device, size unit, totals, ROM fill and RAM. A comparison uses it for
// this build, and for the baseline too when the two can't be compared directly.
std::string facts(const ProjectResult& run) {
    std::string out = "<div class=\"facts\">\n<p>Device: " +
                      HtmlText(run.DeviceName.empty() ? std::string("none") : run.DeviceName) +
                      "</p>\n<p>All sizes in: <b>" + HtmlText(ShownSizeUnit(run)) + "</b>";
    if (auto note = SizeUnitNote(run))
        out += " <span class=\"note\">(" + HtmlText(*note) + ")</span>";
    out += "</p>\n<p>" + HtmlText(TotalsText(run)) + "</p>\n";
    const std::string fill = FillText(run);
    // Without a percentage there is no bar to draw, so the same sentence from FillText is shown
    // alone in the warning colour.
    if (const auto used = FillPercent(run)) {
        // The clamp affects just the bar. A fill of 103.7 gives a width of 100.0%, while the
        // sentence below it is printed as FillText returned it.
        const double percent = std::min(100.0, std::max(0.0, *used));
        out += "<div class=\"fill\" role=\"img\" aria-label=\"" + HtmlText(fill) +
               "\"><div style=\"width:" + OneDecimal(percent) + "%\"></div></div>\n<p>" +
               HtmlText(fill) + "</p>\n";
    } else {
        out += "<p class=\"warned\">" + HtmlText(fill) + "</p>\n";
    }
    // The RAM text and its percentage are separate optionals: a text without a percentage still
    // gets its paragraph, but no bar.
    if (const auto ram = RamFillText(run)) {
        if (const auto percent = RamFillPercent(run))
            out += "<div class=\"fill\" role=\"img\" aria-label=\"" + HtmlText(*ram) +
                   "\"><div style=\"width:" + OneDecimal(std::min(100.0, std::max(0.0, *percent))) +
                   "%\"></div></div>\n";
        out += "<p>" + HtmlText(*ram) + "</p>\n";
    }
    return out + "</div>\n";
}

// RAM's units, largest first, as the RAM report lists them.
std::string ramUnitsHtml(const ProjectResult& run) {
    // Returns an empty string when there is no RAM result to list, so the caller can append it
    // without a test and no bare heading appears.
    if (!run.RamAnalyzed || !run.Ram.HasSection)
        return {};
    std::string out = "<h2>RAM units</h2>\n<p>" + HtmlText(RamFigureLine(run)) +
                      "</p>\n<table class=\"sortable\" id=\"ram-units\">\n<thead><tr><th>Unit</th>"
                      "<th class=\"n\">Bytes</th></tr></thead>\n<tbody>\n";
    // The rows keep the order of run.Ram.Units, since nothing is sorted here; the script changes
    // it later on a click.
    for (const RamUnit& unit : run.Ram.Units)
        out += "<tr><td>" + HtmlText(unit.Name) + "</td><td class=\"n\" data-v=\"" +
               std::to_string(unit.Size) + "\">" + std::to_string(unit.Size) + "</td></tr>\n";
    return out + "</tbody>\n</table>\n";
}

// Yields nothing for an empty list, heading included. The table lacks the sortable class, so the
// script leaves it in the order the budgets were passed.
std::string budgetsHtml(const std::vector<BudgetCheck>& budgets) {
    if (budgets.empty())
        return {};
    std::string out = "<h2>Budgets</h2>\n<table id=\"budgets\">\n<thead><tr><th>Budget</th>"
                      "<th>Status</th></tr></thead>\n<tbody>\n";
    for (const BudgetCheck& b : budgets) {
        // The status name is used twice, as the visible word and as the CSS class that colours it.
        // A renamed status needs its selector in style renamed as well.
        const std::string status = BudgetStatusName(b.Status);
        out += "<tr><td>" + HtmlText(BudgetText(b)) + "</td><td class=\"" + status + "\">" +
               status + "</td></tr>\n";
    }
    return out + "</tbody>\n</table>\n";
}

// Takes unescaped text and escapes it here. Passing text that has already been through HtmlText
// would escape it twice.
std::string cell(const std::string& bytes) {
    return "<td>" + HtmlText(bytes) + "</td>";
}

// Keeps the sort value apart from the shown text, so an address of 4096 displayed as 1000 in
// hexadecimal still sorts as 4096. The column's header needs class n too, or the script compares
// the shown text instead.
std::string numberCell(std::int64_t value, const std::string& text) {
    return "<td class=\"n\" data-v=\"" + std::to_string(value) + "\">" + HtmlText(text) + "</td>";
}

std::string numberCell(std::int64_t value) {
    return numberCell(value, std::to_string(value));
}

// A comparison's colours: grown or new, shrunk, and unchanged.
const std::string grewColour = "#e58a80";
// The comparison's map holds these strings as values, and treemap() writes them straight into the
// fill attribute, so they must be valid SVG colours.
const std::string shrankColour = "#7cc48f";
// Also the fallback in treemap() for a leaf that the colour map has no key for.
const std::string unchangedColour = "#eef0f4";

// A colour per unit, far apart around the wheel; leaves a lighter shade.
std::string hue(std::size_t index) {
    // Steps by 137.508 degrees and wraps at 360, then drops the fraction: indexes 0, 1, 2 and 3
    // give 0, 137, 275 and 52. Neighbouring units therefore get clearly different hues.
    return std::to_string(static_cast<int>(std::fmod(static_cast<double>(index) * 137.508, 360.0)));
}

// Returns just the position and size attributes; the caller supplies the element, class and fill.
// Negative extents become 0 because SVG doesn't allow a negative width or height.
std::string rect(const TreemapRect& r) {
    return "x=\"" + OneDecimal(r.Left) + "\" y=\"" + OneDecimal(r.Top) + "\" width=\"" +
           OneDecimal(std::max(0.0, r.Width())) + "\" height=\"" +
           OneDecimal(std::max(0.0, r.Height())) + "\"";
}

// Room for about this many characters of 11px text.
std::size_t fits(double width) {
    // Takes off 6 for the margins and counts 6.5 per character: a width of 100 gives 94 / 6.5, so
    // 14 characters, and a width of 14 gives 1. The lower bound also keeps negative numbers away
    // from the cast to an unsigned type, where the result would be undefined.
    return width < 14 ? 0 : static_cast<std::size_t>((width - 6) / 6.5);
}

// Shortens a name to the room that fits() worked out, the ellipsis taking one place: InitDisplay
// with room 8 becomes InitDis and an ellipsis. If the name doesn't fit and there is room for fewer
// than three characters, the result is empty.
std::string label(const std::string& bytes, std::size_t room) {
    if (room == 0)
        return {};
    // The UTF-8 form serves just to measure the name. The cut is made in the original single-byte
    // text, so it can't split a multi-byte character, and HtmlText is given those original bytes.
    const std::string text = Windows1252ToUtf8(bytes);
    if (text.size() <= room)
        return HtmlText(bytes);
    return room < 3 ? std::string() : HtmlText(bytes.substr(0, room - 1)) + "&#8230;";
}

// A leaf of the treemap: its unit's group, its name there, constant or not.
using LeafKey = std::tuple<std::string, std::string, bool>;

// The units and their routines and constants as positioned blocks, laid out
// here so that the page needs no script to draw them. leafColour, when given,
// colours each routine and constant by its key (a comparison's change), and
// the units in a neutral shade.
std::string treemap(const ProjectResult& run,
                    const std::map<LeafKey, std::string>* leafColour = nullptr) {
    // The layout area and the viewBox share these numbers, so the layout's coordinates can be
    // written into the SVG without conversion.
    constexpr double width = 960;
    constexpr double height = 480;
    const std::vector<TreemapGroup> groups =
        TreemapGroupsOf(run.Analysis.Items, run.Analysis.Modules);
    TreemapOptions options;
    options.Padding = 2;
    // Unit names are drawn with their baseline 11 below the block's top, which has to stay inside
    // this header height. Change the two together.
    options.Header = 15;
    const TreemapLayout layout = LayoutTreemap(groups, {0, 0, width, height}, options);
    std::string out = "<svg id=\"treemap\" width=\"" + OneDecimal(width) + "\" height=\"" +
                      OneDecimal(height) + "\" viewBox=\"0 0 " + OneDecimal(width) + " " +
                      OneDecimal(height) +
                      "\" role=\"img\" aria-label=\"Treemap of the units and their routines "
                      "and constants\">\n";
    // The layout refers to its input by index: block.Group selects the entry in groups, FirstLeaf
    // and LeafCount mark a run in layout.Leaves, and leafBlock.Leaf selects the entry within that
    // group's own leaves. The groups must therefore stay unchanged until drawing is done.
    for (const TreemapGroupBlock& block : layout.Groups) {
        const TreemapGroup& group = groups[block.Group];
        // In a comparison the units turn grey so that the leaf colours carry the meaning.
        // Otherwise the hue follows the group's position, not its name, so the same unit can have
        // another colour in another build.
        const std::string fill =
            leafColour ? std::string("#c9ced8") : "hsl(" + hue(block.Group) + ",45%,62%)";
        out += "<g class=\"unit\"><rect class=\"group\" " + rect(block.Bounds) + " fill=\"" + fill +
               "\" stroke=\"#fff\"><title>" + HtmlText(group.Name) + ": " +
               std::to_string(group.Size) + "</title></rect>";
        // The name is drawn where the layout reports a header, and is cut to the block's width.
        if (block.HeaderShown)
            out += "<text x=\"" + OneDecimal(block.Bounds.Left + 4) + "\" y=\"" +
                   OneDecimal(block.Bounds.Top + 11) + "\">" +
                   label(group.Name, fits(block.Bounds.Width())) + "</text>";
        out += "\n";
        for (std::size_t i = block.FirstLeaf; i < block.FirstLeaf + block.LeafCount; ++i) {
            const TreemapLeafBlock& leafBlock = layout.Leaves[i];
            const TreemapLeaf& leaf = group.Leaves[leafBlock.Leaf];
            // Constants are drawn lighter than routines, 86% against 76%, in the hue of their
            // unit. This value is replaced below when a colour map was given.
            std::string leafFill =
                "hsl(" + hue(block.Group) + ",55%," + (leaf.Constant ? "86%" : "76%") + ")";
            if (leafColour) {
                // The key has to match in unit, name and kind, so a routine and a constant of the
                // same name in one unit can have different colours.
                auto found = leafColour->find({group.Name, leaf.Name, leaf.Constant});
                leafFill = found != leafColour->end() ? found->second : unchangedColour;
            }
            // The title child is the hover text and holds the full name and size, even where the
            // label is cut or left out. The style turns pointer events off for SVG text so that a
            // label doesn't block the rectangle below it.
            out += "<rect class=\"leaf\" " + rect(leafBlock.Bounds) + " fill=\"" + leafFill +
                   "\" stroke=\"#fff\" stroke-width=\"0.5\"><title>" + HtmlText(leaf.Name) + " (" +
                   (leaf.Constant ? "constant" : "routine") + ", " + HtmlText(group.Name) +
                   "): " + std::to_string(leaf.Size) + "</title></rect>";
            // The label's baseline lies 11 below the leaf's top, so a lower block would let the
            // text run over its edge.
            if (leafBlock.Bounds.Height() >= 13) {
                const std::string text = label(leaf.Name, fits(leafBlock.Bounds.Width()));
                if (!text.empty())
                    out += "<text x=\"" + OneDecimal(leafBlock.Bounds.Left + 3) + "\" y=\"" +
                           OneDecimal(leafBlock.Bounds.Top + 11) + "\">" + text + "</text>";
            }
            out += "\n";
        }
        out += "</g>\n";
    }
    return out + "</svg>\n";
}

// The flag in each pair says whether the column is numeric. It sets class n, which aligns the
// heading and makes the script compare data-v as numbers rather than the cells' text.
std::string headerRow(const std::vector<std::pair<std::string, bool>>& columns) {
    std::string out = "<thead><tr>";
    for (const auto& [name, numeric] : columns)
        out += numeric ? "<th class=\"n\">" + HtmlText(name) + "</th>"
                       : "<th>" + HtmlText(name) + "</th>";
    return out + "</tr></thead>\n";
}

// An entry without a percentage gets an empty data-v, which the script reads as 0, so it sorts
// between the shrunk and the grown ones.
std::string percentCell(const DiffEntry& e) {
    const auto percent = PercentChange(e);
    if (!percent)
        return "<td class=\"n c\" data-v=\"\"></td>";
    return "<td class=\"n c\" data-v=\"" + OneDecimal(*percent) + "\">" + PercentText(percent) +
           "</td>";
}

// Gives the CSS class for a row or for the total line. The missing sides are tested first, because
// an absent size differs from a size of 0: an old size of 0 that becomes 20 is grew, not new.
std::string diffRowClass(const DiffEntry& e) {
    if (!e.Old)
        return "new";
    if (!e.New)
        return "removed";
    return e.Change() > 0 ? "grew" : e.Change() < 0 ? "shrank" : "same";
}

// A missing size leaves the cell blank instead of showing 0. With no data-v the script still ranks
// it as 0.
std::string optionalCell(const std::optional<std::uint64_t>& value) {
    return value ? numberCell(static_cast<std::int64_t>(*value)) : "<td class=\"n\"></td>";
}

// The cells must follow the headings that HtmlDiff passes to headerRow: the name, then unit and
// type for an item, then old, new, change, percent and status. A column added here has to be added
// there too.
std::string diffRow(const DiffEntry& e, bool item) {
    std::string out = "<tr class=\"" + diffRowClass(e) + "\">" + cell(e.Name);
    if (item)
        out += cell(e.Unit) + cell(TypeText(e.Type));
    out += optionalCell(e.Old) + optionalCell(e.New) + "<td class=\"n c\" data-v=\"" +
           std::to_string(e.Change()) + "\">" + SignedText(e.Change()) + "</td>" + percentCell(e) +
           cell(e.Status()) + "</tr>\n";
    return out;
}

// Counts the rows cut off by the limits together with the unchanged ones that were hidden: 12 in
// Rest and 30 hidden are reported as 42. With nothing left out there is no note.
std::string restNote(const DiffRows& rows) {
    const std::size_t left = rows.Rest.size() + rows.HiddenUnchanged;
    if (left == 0)
        return {};
    return "<p class=\"note\">" + std::to_string(left) +
           " rows left out (--hide-unchanged, --top, --min-change).</p>\n";
}

} // namespace

// Lays out the page of one build: facts, budgets, treemap, units, RAM units, items and, on
// request, the calls.
std::string HtmlReport(const ProjectResult& run, const ReportTables& tables,
                       const ReportOptions& options) {
    const std::vector<BudgetCheck>& budgets = options.Budgets;
    // Asking for calls isn't enough, as the analysis must exist too. The parts below that read
    // run.Calls depend on this one flag.
    const bool calls = options.Calls && run.Calls;
    // The lookup from item rows to call nodes is consulted just when calls is true, hence the
    // empty selection otherwise.
    const RoutineRows routines(run, calls ? tables.Selection : std::string());
    const RomTotals t = TotalsOf(run);
    std::string out = head("ROM of project \"" + run.ProjectName + "\"") + facts(run) +
                      budgetsHtml(budgets) + "<h2>Treemap</h2>\n" + treemap(run);
    out += "<h2>Units</h2>\n<table class=\"sortable\" id=\"units\">\n" +
           headerRow({{"Name", false}, {"Size", true}}) + "<tbody>\n";
    // The row for the whole is skipped here because the footer states that sum as its own line.
    for (const ResultRow& row : tables.Modules.Rows)
        if (row.Name != AllModules)
            out += "<tr>" + cell(row.Name) + numberCell(row.Size) + "</tr>\n";
    // The script reorders the first tbody, so the totals in the footer stay at the bottom
    // whichever column is clicked.
    out += "</tbody>\n<tfoot>\n<tr>" + cell(std::string(NoUnit)) +
           numberCell(static_cast<std::int64_t>(t.WithoutUnit)) + "</tr>\n<tr>" +
           cell("All__ (the units)") + numberCell(static_cast<std::int64_t>(t.InUnits)) +
           "</tr>\n<tr>" + cell("Listing") + numberCell(static_cast<std::int64_t>(t.Listing)) +
           "</tr>\n</tfoot>\n</table>\n";
    out += ramUnitsHtml(run);
    out += "<h2>" + HtmlText(ItemReportTitle(run.ProjectName, tables.Selection)) +
           "</h2>\n<table class=\"sortable\" id=\"items\">\n" +
           headerRow({{"Name", false},
                      {"Address", true},
                      {"Size", true},
                      {"Unit", false},
                      {"Type", false}}) +
           "<tbody>\n";
    // A row that has a call node carries its calls text in data-calls, and the script shows that
    // text in an extra row on a click. A row without an address gets no data-v and sorts as 0.
    for (const ResultRow& row : tables.Items.Rows) {
        const auto node = calls ? routines.NodeOf(row) : std::nullopt;
        out += (node ? "<tr data-calls=\"" + HtmlText(RoutineCallsText(run, *node)) + "\">"
                     : std::string("<tr>")) +
               cell(row.Name) +
               (row.Address ? numberCell(*row.Address, row.AddressText)
                            : "<td class=\"n\">" + HtmlText(row.AddressText) + "</td>") +
               numberCell(row.Size) + cell(row.Unit) + cell(TypeText(row.Type)) + "</tr>\n";
    }
    out += "</tbody>\n</table>\n";
    if (calls) {
        out += "<h2>Calls</h2>\n<table>\n";
        // Row 0 of the entry table holds the headings. The table isn't marked sortable, so the
        // entries stay in the order EntryTable gave them.
        const TextTable entries = EntryTable(run);
        for (std::size_t r = 0; r < entries.size(); ++r) {
            out += "<tr>";
            for (const std::string& text : entries[r])
                out += r == 0 ? "<th>" + HtmlText(text) + "</th>" : cell(text);
            out += "</tr>\n";
        }
        out += "</table>\n";
        for (const std::string& fact : CallFacts(run))
            out += "<p>" + HtmlText(fact) + "</p>\n";
    }
    return out + tail();
}

// Lays out the comparison: total change, baseline, this build's facts and budgets, a tinted
// treemap, then the unit and item tables. The rows come from view, which has already decided what
// is shown, while the treemap colours come from the full diff.
std::string HtmlDiff(const ProjectResult& before, const ProjectResult& after,
                     const ProjectDiff& diff, const ReportOptions& options, const DiffView& view) {
    std::string out =
        head("ROM of project \"" + after.ProjectName + "\" against \"" + before.ProjectName + "\"");
    // Wraps the totals as an entry so that PercentChange and diffRowClass treat them like a row.
    // Both sides are set, so the class can't be new or removed.
    DiffEntry total;
    total.Old = diff.OldTotal;
    total.New = diff.NewTotal;
    // The plus sign is added by hand below because OneDecimal gives none: 12.5 becomes +12.5%,
    // while a negative number brings its own sign.
    const auto percent = PercentChange(total);
    out +=
        "<p class=\"total " + diffRowClass(total) +
        "\"><b>Total: " + std::to_string(diff.OldTotal) + " &#8594; " +
        std::to_string(diff.NewTotal) + " (" + SignedText(diff.TotalChange()) +
        (percent ? ", " + std::string(*percent > 0 ? "+" : "") + OneDecimal(*percent) + "%" : "") +
        ")</b></p>\n";
    // When the sizes are in different units, the baseline gets its full facts so the reader can
    // see both units; otherwise its one-line totals are enough.
    if (const auto& reason = view.Incomparable)
        out += "<p class=\"exceeded\">Compared although " + HtmlText(*reason) +
               " (--allow-device-change): the sizes are not in one unit.</p>\n<h2>Baseline</h2>\n" +
               facts(before) + "<h2>This build</h2>\n";
    else
        out += "<p>Baseline: " + HtmlText(TotalsText(before)) + "</p>\n";
    out += facts(after) + budgetsHtml(options.Budgets);

    // Each routine and constant of this build, tinted by how it changed: the
    // leaves carry the names the treemap groups give them, the diff those
    // shown under "All__".
    std::map<std::tuple<std::string, std::string, char>, const DiffEntry*> changes;
    // Stores pointers into diff.Items, which outlives the map. If two entries share name, unit and
    // type, the later one replaces the earlier.
    for (const DiffEntry& e : diff.Items)
        changes[{e.Name, e.Unit, e.Type}] = &e;
    const std::string all(AllModules);
    std::map<LeafKey, std::string> colour;
    // Walks the items of the later build, so an entry that exists in the baseline alone gets no
    // colour; it has no leaf in this treemap either.
    for (const ROMItem& item : after.Analysis.Items) {
        const bool attributed = !item.UnitName.empty();
        const bool constant = item.RoutineName.empty();
        // An item without a routine name counts as a constant. The C or R must equal the type
        // letter stored in the diff entries, or the lookup finds nothing.
        auto found = changes.find({DisplayName(item, all), item.UnitName, constant ? 'C' : 'R'});
        if (found == changes.end())
            continue;
        const DiffEntry& e = *found->second;
        // The same item is named in two ways: the lookup above used its name as seen from the
        // whole, this key uses the name within its unit. Items without a unit go under NoUnit, the
        // group name the treemap has to use for them.
        colour[{attributed ? item.UnitName : std::string(NoUnit),
                DisplayName(item, attributed ? item.UnitName : all), constant}] =
            !e.Old || e.Change() > 0 ? grewColour
            : e.Change() < 0         ? shrankColour
                                     : unchangedColour;
    }
    out += "<h2>Treemap of this build (red: grew or new, green: shrank, grey: unchanged)</h2>\n" +
           treemap(after, &colour);

    // Shared by both tables, in the order diffRow writes these cells.
    const std::vector<std::pair<std::string, bool>> changeColumns = {
        {"Old", true}, {"New", true}, {"Change", true}, {"%", true}, {"Status", false}};
    // Takes its argument by value, so it can append the shared columns to that copy and return it.
    auto columns = [&](std::vector<std::pair<std::string, bool>> first) {
        first.insert(first.end(), changeColumns.begin(), changeColumns.end());
        return first;
    };
    out += "<h2>Units</h2>\n<table class=\"sortable\" id=\"units\">\n" +
           headerRow(columns({{"Unit", false}})) + "<tbody>\n";
    for (const DiffEntry* e : view.Units.Shown)
        out += diffRow(*e, false);
    out += "</tbody>\n";
    // The entry for items without a unit goes into the footer, where sorting doesn't move it.
    if (view.WithoutUnit)
        out += "<tfoot>\n" + diffRow(*view.WithoutUnit, false) + "</tfoot>\n";
    out += "</table>\n" + restNote(view.Units);
    out += "<h2>Routines/Constants</h2>\n<table class=\"sortable\" id=\"items\">\n" +
           headerRow(columns({{"Name", false}, {"Unit", false}, {"Type", false}})) + "<tbody>\n";
    for (const DiffEntry* e : view.Items.Shown)
        out += diffRow(*e, true);
    out += "</tbody>\n</table>\n" + restNote(view.Items);
    return out + tail();
}
