#include "ReportFormats.h"

#include "platform/core/SysUtils.h"
#include "views/GridOrdering.h"
#include "views/ResultViews.h"
#include "views/TextReport.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>

using Json = nlohmann::ordered_json;

namespace {

const std::vector<std::string> unitDiffHeaders = {"Unit", "Old", "New", "Change", "Status"};
const std::vector<std::string> itemDiffHeaders = {"Name", "Unit",   "Type",  "Old",
                                                  "New",  "Change", "Status"};

std::string utf8(const std::string& bytes) {
    return Windows1252ToUtf8(bytes);
}

std::string percent(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

std::string signedText(std::int64_t value) {
    return (value > 0 ? "+" : "") + IntToStr(value);
}

std::string optionalText(const std::optional<std::uint64_t>& value) {
    return value ? std::to_string(*value) : std::string();
}

Json optionalJson(const std::optional<std::uint64_t>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// RFC 4180: a field with a comma, a quote or a line break is quoted, quotes doubled.
std::string csvField(const std::string& bytes) {
    const std::string text = utf8(bytes);
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string csvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + csvField(fields[i]);
    return line + "\r\n";
}

std::string mdCell(const std::string& bytes) {
    std::string cell;
    for (char c : utf8(bytes)) {
        if (c == '|' || c == '\\' || c == '`' || c == '*' || c == '_')
            cell += '\\';
        cell += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return cell;
}

std::string mdRow(const std::vector<std::string>& cells) {
    std::string row = "|";
    for (const std::string& cell : cells)
        row += " " + mdCell(cell) + " |";
    return row + "\n";
}

// Grid rows 1.. as cells.
std::vector<std::vector<std::string>> dataRows(const TStringGridData& grid) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r < grid.RowCount(); ++r) {
        rows.emplace_back();
        for (int c = 0; c < grid.ColCount(); ++c)
            rows.back().push_back(grid.Cell(c, r));
    }
    return rows;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

std::string capacityLine(const RomCapacity& c, const std::string& unit) {
    return "ROM used: " + std::to_string(c.Used) + ", free: " + std::to_string(c.Free) + " (" +
           percent(c.PercentUsed()) + "% used)" + (unit.empty() ? "" : " in " + unit);
}

Json capacityJson(const ProjectRun& run) {
    if (!run.Capacity)
        return nullptr;
    return Json{{"used", run.Capacity->Used},
                {"free", run.Capacity->Free},
                {"percentUsed", std::stod(percent(run.Capacity->PercentUsed()))}};
}

// A diff entry's cells in the order of itemDiffHeaders; a unit's unit and
// type are empty, so its row has the same layout.
std::vector<std::string> itemDiffCells(const DiffEntry& e) {
    return {
        e.Name,    e.Unit, e.Type, optionalText(e.Old), optionalText(e.New), signedText(e.Change()),
        e.Status()};
}

std::vector<std::string> unitDiffCells(const DiffEntry& e) {
    return {e.Name, optionalText(e.Old), optionalText(e.New), signedText(e.Change()), e.Status()};
}

// A grid with a header row and one row per entry, for the text tables.
TStringGridData diffGrid(const std::vector<std::string>& headers,
                         const std::vector<DiffEntry>& entries,
                         std::vector<std::string> (*cells)(const DiffEntry&)) {
    TStringGridData grid(static_cast<int>(headers.size()), static_cast<int>(entries.size()) + 1);
    WriteHeaderRow(grid, headers);
    for (std::size_t r = 0; r < entries.size(); ++r) {
        const std::vector<std::string> row = cells(entries[r]);
        for (std::size_t c = 0; c < row.size(); ++c)
            grid.SetCell(static_cast<int>(c), static_cast<int>(r) + 1, row[c]);
    }
    return grid;
}

} // namespace

ReportTables BuildTables(const ProjectRun& run, std::uint8_t moduleOrder, std::uint8_t itemOrder,
                         const std::string& selection) {
    ReportTables tables;
    WriteHeaderRow(tables.Modules, ModuleGridHeaders);
    WriteHeaderRow(tables.Items, ItemGridHeaders);
    tables.Selection = selection;
    if (!run.Result.HasRoutines)
        return tables; // the window keeps only the header rows
    FillModuleGrid(tables.Modules, run.Result.Modules);
    SortGrid(tables.Modules, GridKind::Modules, moduleOrder);
    if (run.Result.Items.empty())
        return tables;
    tables.Items.SetRowCount(static_cast<int>(run.Result.Items.size()) + 1);
    FillItemRows(tables.Items, run.Result.Items, selection);
    SortGrid(tables.Items, GridKind::Items, itemOrder);
    return tables;
}

std::string FormatReport(const ProjectRun& run, const ReportTables& tables, ReportFormat format) {
    const std::string moduleTitle = ModuleReportTitle(run.ProjectName);
    const std::string itemTitle = ItemReportTitle(run.ProjectName, tables.Selection);
    switch (format) {
    case ReportFormat::Text: {
        std::string text = joinLines(BuildTableReport(tables.Modules, moduleTitle));
        text += "\n" + joinLines(BuildTableReport(tables.Items, itemTitle));
        text += "\nAll sizes in: " + run.SizeUnit + "\n";
        if (run.Capacity)
            text += capacityLine(*run.Capacity, run.SizeUnit) + "\n";
        return text;
    }
    case ReportFormat::Csv: {
        std::string csv = csvLine({"kind", "name", "address", "size", "unit", "type"});
        for (const auto& row : dataRows(tables.Modules))
            csv += csvLine({row[0] == "All__" ? "total" : "unit", row[0], "", row[1], "", ""});
        for (const auto& row : dataRows(tables.Items))
            csv += csvLine({"item", row[0], row[1], row[2], row[3], row[4]});
        if (run.Capacity) {
            csv += csvLine({"capacity", "used", "", std::to_string(run.Capacity->Used), "", ""});
            csv += csvLine({"capacity", "free", "", std::to_string(run.Capacity->Free), "", ""});
        }
        return csv;
    }
    case ReportFormat::Json: {
        Json units = Json::array();
        const Json total = run.Result.HasRoutines ? Json(run.Result.TotalSize) : Json(nullptr);
        for (const auto& row : dataRows(tables.Modules)) {
            units.push_back({{"name", utf8(row[0])}, {"size", SizeOfCell(row[1])}});
        }
        Json items = Json::array();
        for (const auto& row : dataRows(tables.Items))
            items.push_back({{"name", utf8(row[0])},
                             {"address", utf8(row[1])},
                             {"size", SizeOfCell(row[2])},
                             {"unit", utf8(row[3])},
                             {"type", row[4]}});
        Json report = {{"schema", ReportSchemaVersion},
                       {"project", utf8(run.ProjectName)},
                       {"device", utf8(run.DeviceName)},
                       {"sizeUnit", utf8(run.SizeUnit)},
                       {"total", total},
                       {"selectedUnit", utf8(tables.Selection)},
                       {"capacity", capacityJson(run)},
                       {"units", units},
                       {"items", items}};
        return report.dump(2) + "\n";
    }
    case ReportFormat::Markdown: {
        std::string md =
            "### " + mdCell(moduleTitle) + "\n\n" + mdRow(ModuleGridHeaders) + "|:---|---:|\n";
        for (const auto& row : dataRows(tables.Modules))
            md += mdRow(row);
        md += "\n### " + mdCell(itemTitle) + "\n\n" + mdRow(ItemGridHeaders) +
              "|:---|:---|---:|:---|:---|\n";
        for (const auto& row : dataRows(tables.Items))
            md += mdRow(row);
        md += "\nAll sizes in: " + mdCell(run.SizeUnit) + "\n";
        if (run.Capacity)
            md += "\n" + capacityLine(*run.Capacity, mdCell(run.SizeUnit)) + "\n";
        return md;
    }
    }
    return {};
}

ProjectDiff DiffProjects(const ProjectRun& before, const ProjectRun& after) {
    ProjectDiff diff;
    diff.OldTotal = before.Result.TotalSize;
    diff.NewTotal = after.Result.TotalSize;

    std::map<std::string, DiffEntry> units;
    auto addUnits = [&](const ProjectRun& run, bool isNew) {
        for (const ModuleItem& m : run.Result.Modules) {
            if (m.Name == "All__")
                continue;
            DiffEntry& e = units[m.Name];
            e.Name = m.Name;
            (isNew ? e.New : e.Old) = (isNew ? e.New : e.Old).value_or(0) + m.Size;
        }
    };
    addUnits(before, false);
    addUnits(after, true);

    // An item is known by its type, unit and the name the window shows.
    std::map<std::tuple<std::string, std::string, std::string>, DiffEntry> items;
    auto addItems = [&](const ProjectRun& run, bool isNew) {
        for (const ROMItem& item : run.Result.Items) {
            const std::string type = item.RoutineName.empty() ? "C" : "R";
            const std::string name = DisplayName(item, "All__");
            DiffEntry& e = items[{name, item.UnitName, type}];
            e.Name = name;
            e.Unit = item.UnitName;
            e.Type = type;
            (isNew ? e.New : e.Old) = (isNew ? e.New : e.Old).value_or(0) + item.Size;
        }
    };
    addItems(before, false);
    addItems(after, true);

    auto byChange = [](const DiffEntry& a, const DiffEntry& b) {
        const std::int64_t ca = a.Change() < 0 ? -a.Change() : a.Change();
        const std::int64_t cb = b.Change() < 0 ? -b.Change() : b.Change();
        if (ca != cb)
            return ca > cb;
        return std::tie(a.Name, a.Unit, a.Type) < std::tie(b.Name, b.Unit, b.Type);
    };
    for (auto& [key, e] : units)
        diff.Units.push_back(e);
    for (auto& [key, e] : items)
        diff.Items.push_back(e);
    std::stable_sort(diff.Units.begin(), diff.Units.end(), byChange);
    std::stable_sort(diff.Items.begin(), diff.Items.end(), byChange);
    return diff;
}

std::string FormatDiff(const ProjectRun& before, const ProjectRun& after, const ProjectDiff& diff,
                       ReportFormat format) {
    const std::string against =
        " of project \"" + after.ProjectName + "\" against \"" + before.ProjectName + "\"";
    const std::string totalLine = "Total" + against + ": " + std::to_string(diff.OldTotal) +
                                  " -> " + std::to_string(diff.NewTotal) + " (" +
                                  signedText(diff.TotalChange()) + ")";
    switch (format) {
    case ReportFormat::Text: {
        const TStringGridData units = diffGrid(unitDiffHeaders, diff.Units, unitDiffCells);
        const TStringGridData items = diffGrid(itemDiffHeaders, diff.Items, itemDiffCells);
        std::string text = totalLine + "\n\n";
        text += joinLines(BuildTableReport(units, "Units" + against, false));
        text += "\n" + joinLines(BuildTableReport(items, "Routines/Constants" + against, false));
        text += "\nAll sizes in: " + after.SizeUnit + "\n";
        return text;
    }
    case ReportFormat::Csv: {
        std::string csv =
            csvLine({"kind", "name", "unit", "type", "old", "new", "change", "status"});
        csv += csvLine({"total", "All__", "", "", std::to_string(diff.OldTotal),
                        std::to_string(diff.NewTotal), signedText(diff.TotalChange()), ""});
        for (const auto& [kind, entries] :
             {std::pair{"unit", &diff.Units}, std::pair{"item", &diff.Items}})
            for (const DiffEntry& e : *entries) {
                std::vector<std::string> row = itemDiffCells(e);
                row.insert(row.begin(), kind);
                csv += csvLine(row);
            }
        return csv;
    }
    case ReportFormat::Json: {
        Json units = Json::array();
        for (const DiffEntry& e : diff.Units)
            units.push_back({{"name", utf8(e.Name)},
                             {"old", optionalJson(e.Old)},
                             {"new", optionalJson(e.New)},
                             {"change", e.Change()},
                             {"status", e.Status()}});
        Json items = Json::array();
        for (const DiffEntry& e : diff.Items)
            items.push_back({{"name", utf8(e.Name)},
                             {"unit", utf8(e.Unit)},
                             {"type", e.Type},
                             {"old", optionalJson(e.Old)},
                             {"new", optionalJson(e.New)},
                             {"change", e.Change()},
                             {"status", e.Status()}});
        Json report = {
            {"schema", ReportSchemaVersion},
            {"project", utf8(after.ProjectName)},
            {"baseline", utf8(before.ProjectName)},
            {"sizeUnit", utf8(after.SizeUnit)},
            {"total",
             {{"old", diff.OldTotal}, {"new", diff.NewTotal}, {"change", diff.TotalChange()}}},
            {"units", units},
            {"items", items}};
        return report.dump(2) + "\n";
    }
    case ReportFormat::Markdown: {
        std::string md = "**" + mdCell(totalLine) + "**\n\n### Units\n\n" + mdRow(unitDiffHeaders) +
                         "|:---|---:|---:|---:|:---|\n";
        for (const DiffEntry& e : diff.Units)
            md += mdRow(unitDiffCells(e));
        md += "\n### Routines/Constants\n\n" + mdRow(itemDiffHeaders) +
              "|:---|:---|:---|---:|---:|---:|:---|\n";
        for (const DiffEntry& e : diff.Items)
            md += mdRow(itemDiffCells(e));
        md += "\nAll sizes in: " + mdCell(after.SizeUnit) + "\n";
        return md;
    }
    }
    return {};
}
