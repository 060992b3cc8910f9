// Arbitrary listings through the whole pure pipeline: the analysis, the call
// graph and RAM, the two grids filled and ordered as the window does it,
// every report format and the comparison of a build with itself; in parts
// (a tiny Tuning) and once more with the byte kernels' plain twins. An
// Exception is the expected answer to bad input; anything else is a finding.

#include "FuzzSupport.h"
#include "analysis/ListingAnalysis.h"
#include "analysis/calls/CallGraph.h"
#include "analysis/ram/RamAnalysis.h"
#include "platform/core/ByteScan.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Tuning.h"
#include "tests/support/LinearNameSearch.h"
#include "views/ReportFormats.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <functional>
#include <set>
#include <typeinfo>
#include <vector>

namespace {

// The line rules written plainly: CR LF, a lone CR and a lone LF each end a
// line, a NUL ends the text, and a final line end adds no empty line.
std::vector<std::string> plainLines(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            line += text[i];
            continue;
        }
        lines.push_back(std::move(line));
        line.clear();
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

// A run's outcome as text: the error's message, or every result field.
std::string outcome(const TStringList& lines, const std::string& device, const std::string& ext,
                    TNameSearch* search = nullptr, const std::function<void()>& pump = {},
                    const TListingMarks* marks = nullptr) {
    ROMItems items;
    std::vector<ModuleItem> modules;
    std::uint32_t total = 0;
    std::string text;
    try {
        TListingAnalyzer analyzer(lines, device, ext, items, modules, total, pump, search);
        if (marks)
            analyzer.UseMarks(*marks);
        text = analyzer.Run({}) ? "routines\n" : "none\n";
    } catch (const Exception& error) {
        text = std::string("error ") + typeid(error).name() + " " + error.what() + "\n";
    }
    for (const ROMItem& i : items)
        text += Shown(i.RoutineName) + Shown(i.ConstantName) + Shown(i.UnitName) +
                std::to_string(i.Size) + Shown(i.Address) + "\n";
    for (const ModuleItem& m : modules)
        text += Shown(m.Name) + std::to_string(m.Size) + "\n";
    return text + std::to_string(total);
}

// Every attributed size goes to one unit and to the total, and "All__" gets
// the total on top of what a unit of that name received.
void checkTotals(const AnalysisResult& result, const std::string& listing) {
    if (!result.HasRoutines) {
        Check(result.Items.empty() && result.Modules.empty() && result.TotalSize == 0,
              "a listing without routines gave results", [&] { return Shown(listing); });
        return;
    }
    std::uint64_t others = 0;
    std::uint64_t all = 0;
    int allCount = 0;
    std::set<std::string> names;
    for (const ModuleItem& m : result.Modules) {
        Check(names.insert(m.Name).second, "a unit listed twice", [&] { return Shown(m.Name); });
        if (m.Name == AllModules) {
            all = m.Size;
            ++allCount;
        } else {
            others += m.Size;
        }
    }
    const std::uint64_t total = result.TotalSize;
    Check(allCount == 1 && others <= total && all + others == 2 * total,
          "unit sizes do not add up to the total", [&] {
              return "total " + std::to_string(total) + ", All__ " + std::to_string(all) +
                     ", others " + std::to_string(others) + "\n" + Shown(listing);
          });
}

std::multiset<std::string> names(const ResultTable& table) {
    std::multiset<std::string> cells;
    for (const ResultRow& row : table.Rows)
        cells.insert(row.Name);
    return cells;
}

void checkSizesDescend(const ResultTable& table, const std::string& listing) {
    for (std::size_t r = 1; r < table.Rows.size(); ++r)
        Check(table.Rows[r - 1].Size >= table.Rows[r].Size,
              "rows ordered by size are not largest first", [&] { return Shown(listing); });
}

void checkTables(const ProjectResult& run, const ReportTables& tables, std::uint8_t moduleOrder,
                 std::uint8_t itemOrder, const std::string& listing) {
    if (!run.Analysis.HasRoutines)
        return;
    std::multiset<std::string> units;
    for (const ModuleItem& m : run.Analysis.Modules)
        units.insert(m.Name);
    Check(names(tables.Modules) == units, "ordering lost or doubled a unit row",
          [&] { return Shown(listing); });
    if (moduleOrder == 1)
        checkSizesDescend(tables.Modules, listing);
    if (itemOrder == 2)
        checkSizesDescend(tables.Items, listing);
}

// The call graph and RAM of the same lines, as text. A malformed code line
// or Variables row is an Exception; otherwise the source lines and the four
// kinds without one add up to every listed line, a root's retained size
// covers each entry's, and RAM's units add up to its used figure.
std::string callsAndRam(const TStringList& lines, const ProjectResult& run,
                        const std::string& listing) {
    std::string text;
    try {
        const CallAnalysis calls = AnalyzeCalls(lines, run.DeviceName, run.Analysis.Items);
        std::uint64_t sum = 0;
        for (const SourceLineSize& line : calls.Lines) {
            sum += line.Size;
            text += line.File + ":" + std::to_string(line.Line) + " " + std::to_string(line.Size) +
                    "\n";
        }
        for (const std::uint64_t size : calls.NoLine) {
            sum += size;
            text += std::to_string(size) + "\n";
        }
        Check(sum == calls.ListedLines, "the source lines do not add up to the listed lines",
              [&] { return Shown(listing); });
        for (const CallEntry& entry : calls.Entries) {
            Check(calls.Retained[entry.Node] <= calls.RootRetained,
                  "an entry retains more than the root", [&] { return Shown(listing); });
            text += "entry " + std::to_string(entry.Node) + " " +
                    std::to_string(entry.Depth.Levels) + "\n";
        }
        for (std::uint32_t node = 0; node < calls.Nodes.size(); ++node) {
            const CallNode& n = calls.Nodes[node];
            text += n.Name + " " + std::to_string(n.Address) + " " + std::to_string(n.Size) + " " +
                    std::to_string(calls.Retained[node]) + " " +
                    std::to_string(calls.Dominator[node]) + " " + std::to_string(n.Out.size()) +
                    "\n";
        }
        text += std::to_string(calls.WorstCase().Levels) + "\n";
        for (std::uint32_t node = 0; node < calls.Nodes.size() && node < 64; ++node) {
            text += std::to_string(RoutineListing(lines, calls, node).size()) + " ";
            text += std::to_string(calls.ChainsTo(node).size()) + "\n";
        }
    } catch (const Exception& error) {
        text += std::string("calls: ") + error.what() + "\n";
    }
    try {
        const RamResult ram = AnalyzeRam(lines, run.DeviceName, run.SourceExt, run.Analysis.Items);
        std::uint64_t sum = 0;
        for (const RamUnit& unit : ram.Units) {
            sum += unit.Size;
            text += "ram " + unit.Name + " " + std::to_string(unit.Size) + "\n";
        }
        Check(sum == ram.Used, "RAM's units do not add up to its used figure", [&] {
            return "used " + std::to_string(ram.Used) + ", units " + std::to_string(sum) + "\n" +
                   Shown(listing);
        });
        for (const RamVariable& v : ram.Variables)
            text += v.Name + " " + v.Unit + " " + std::to_string(static_cast<int>(v.Rule)) + "\n";
    } catch (const Exception& error) {
        text += std::string("ram: ") + error.what() + "\n";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Sizes so small that the split, the graph and the scans run in parts on
    // inputs of a few lines.
    const ScopedTuning tiny(ScopedTuning::Tiny());
    FuzzedDataProvider input(data, size);
    // The choices come from the input's last bytes; a seed is the device name,
    // the source extension and the listing, then a few bytes of choices.
    const auto moduleOrder = input.ConsumeIntegralInRange<std::uint8_t>(0, 1);
    const auto itemOrder = input.ConsumeIntegralInRange<std::uint8_t>(0, 4);
    ReportOptions options;
    options.Format = static_cast<ReportFormat>(input.ConsumeIntegralInRange<int>(0, 4));
    const auto unitPick = input.ConsumeIntegral<std::uint8_t>();
    const auto freeRom = input.ConsumeIntegral<std::uint16_t>();

    ProjectResult run;
    run.ProjectName = "Fuzz";
    run.ListFileName = "Fuzz.lst";
    run.DeviceName = input.ConsumeRandomLengthString(24);
    run.SourceExt = input.ConsumeRandomLengthString(12);
    const std::string listing = input.ConsumeRemainingBytesAsString();
    // The lines as the window loads them: one buffer with a span per line.
    TStringList lines;
    lines.SetText(listing);
    Check(lines.Items() == plainLines(listing), "the line split differs from the plain one",
          [&] { return Shown(listing); });
    // The name index must give what a linear search gives; linear is slow, so
    // only on small listings.
    if (listing.size() <= 4096) {
        const std::string indexed = outcome(lines, run.DeviceName, run.SourceExt);
        LinearNameSearch linearSearch;
        const std::string linear = outcome(lines, run.DeviceName, run.SourceExt, &linearSearch);
        Check(indexed == linear, "indexed and linear name lookups differ", [&] {
            return "indexed:\n" + indexed + "\nlinear:\n" + linear + "\n" + Shown(listing);
        });
    }
    // Without a pump the run visits only the lines its marks name, marked
    // after the split or while splitting (as the report tool loads); with one
    // it examines every line. Results and errors must be the same.
    if (listing.size() <= 65536) {
        TListingMarks marks;
        TStringList sifted;
        sifted.SetText(listing, {}, &marks);
        Check(sifted == lines, "the split with a sieve differs", [&] { return Shown(listing); });
        const std::string marked = outcome(lines, run.DeviceName, run.SourceExt);
        const std::string splitMarked =
            outcome(lines, run.DeviceName, run.SourceExt, nullptr, {}, &marks);
        const std::string pumped = outcome(lines, run.DeviceName, run.SourceExt, nullptr, [] {});
        Check(marked == pumped && splitMarked == pumped,
              "the marked and the line-by-line runs differ", [&] {
                  return "marked:\n" + marked + "\nmarked while split:\n" + splitMarked +
                         "\nline by line:\n" + pumped + "\n" + Shown(listing);
              });
    }
    try {
        run.Analysis = AnalyzeListing(lines, run.DeviceName, run.SourceExt);
    } catch (const Exception&) {
        return 0;
    }
    checkTotals(run.Analysis, listing);
    // The graph and RAM, then once more with every byte kernel's plain twin.
    const std::string wide = callsAndRam(lines, run, listing);
    bytescan::RunScalar(bytescan::AllKernels);
    TStringList scalarLines;
    scalarLines.SetText(listing);
    const std::string plainRom = outcome(scalarLines, run.DeviceName, run.SourceExt);
    const std::string plain = callsAndRam(scalarLines, run, listing);
    bytescan::RunScalar(0);
    Check(scalarLines == lines && plainRom == outcome(lines, run.DeviceName, run.SourceExt) &&
              plain == wide,
          "the plain kernels give other results",
          [&] { return "wide:\n" + wide + "\nplain:\n" + plain + "\n" + Shown(listing); });
    run.SizeUnit = "BYTES";
    run.Capacity = RomCapacity{run.Analysis.TotalSize, freeRom};

    // "All__" or one of the units, as the module grid's selection gives it.
    std::string selection(AllModules);
    if (!run.Analysis.Modules.empty())
        selection = run.Analysis.Modules[unitPick % run.Analysis.Modules.size()].Name;
    try {
        const ReportTables tables = BuildTables(run, moduleOrder, itemOrder, selection);
        checkTables(run, tables, moduleOrder, itemOrder, listing);
        (void)FormatReport(run, tables, options);
    } catch (const Exception&) {
    }
    try {
        const ProjectDiff diff = DiffProjects(run, run);
        Check(diff.TotalChange() == 0, "a build differs from itself in total",
              [&] { return Shown(listing); });
        for (const auto* entries : {&diff.Units, &diff.Items})
            for (const DiffEntry& e : *entries)
                Check(e.Old && e.New && e.Change() == 0, "a build differs from itself",
                      [&] { return Shown(e.Name) + "\n" + Shown(listing); });
        (void)FormatDiff(run, run, diff, options);
    } catch (const Exception&) {
    }
    return 0;
}
