#include "ReportFormats.h"

#include "platform/core/SysUtils.h"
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

Json capacityJson(const ProjectResult& run) {
    if (!run.Capacity)
        return nullptr;
    return Json{{"used", run.Capacity->Used},
                {"free", run.Capacity->Free},
                {"percentUsed", std::stod(percent(run.Capacity->PercentUsed()))}};
}

// A diff entry's cells in the order of itemDiffHeaders; a unit's unit and
// type are empty, so its row has the same layout.
std::string typeText(char type) {
    return type ? std::string(1, type) : std::string();
}

std::vector<std::string> itemDiffCells(const DiffEntry& e) {
    return {e.Name,
            e.Unit,
            typeText(e.Type),
            optionalText(e.Old),
            optionalText(e.New),
            signedText(e.Change()),
            e.Status()};
}

std::vector<std::string> unitDiffCells(const DiffEntry& e) {
    return {e.Name, optionalText(e.Old), optionalText(e.New), signedText(e.Change()), e.Status()};
}

// A header line and one line per entry, for the text tables.
TextTable diffTable(const std::vector<std::string>& headers, const std::vector<DiffEntry>& entries,
                    std::vector<std::string> (*cells)(const DiffEntry&)) {
    TextTable table{headers};
    table.reserve(entries.size() + 1);
    for (const DiffEntry& e : entries)
        table.push_back(cells(e));
    return table;
}

} // namespace

ReportTables BuildTables(const ProjectResult& run, std::uint8_t moduleOrder, std::uint8_t itemOrder,
                         const std::string& selection) {
    ReportTables tables;
    tables.Selection = selection;
    if (!run.Analysis.HasRoutines)
        return tables; // the window keeps only the header rows
    tables.Modules = ModuleTable(run.Analysis.Modules);
    SortTable(tables.Modules, moduleOrder);
    if (run.Analysis.Items.empty())
        return tables;
    AddItemRows(tables.Items, run.Analysis.Items, selection);
    SortTable(tables.Items, itemOrder);
    return tables;
}

std::string FormatReport(const ProjectResult& run, const ReportTables& tables,
                         ReportFormat format) {
    const std::string moduleTitle = ModuleReportTitle(run.ProjectName);
    const std::string itemTitle = ItemReportTitle(run.ProjectName, tables.Selection);
    switch (format) {
    case ReportFormat::Text: {
        std::string text = joinLines(BuildTableReport(TableCells(tables.Modules), moduleTitle));
        text += "\n" + joinLines(BuildTableReport(TableCells(tables.Items), itemTitle));
        text += "\nAll sizes in: " + run.SizeUnit + "\n";
        if (run.Capacity)
            text += capacityLine(*run.Capacity, run.SizeUnit) + "\n";
        return text;
    }
    case ReportFormat::Csv: {
        std::string csv = csvLine({"kind", "name", "address", "size", "unit", "type"});
        for (const ResultRow& row : tables.Modules.Rows)
            csv += csvLine({row.Name == AllModules ? "total" : "unit", row.Name, "",
                            IntToStr(row.Size), "", ""});
        for (const ResultRow& row : tables.Items.Rows)
            csv += csvLine({"item", row.Name, row.AddressText, IntToStr(row.Size), row.Unit,
                            typeText(row.Type)});
        if (run.Capacity) {
            csv += csvLine({"capacity", "used", "", std::to_string(run.Capacity->Used), "", ""});
            csv += csvLine({"capacity", "free", "", std::to_string(run.Capacity->Free), "", ""});
        }
        return csv;
    }
    case ReportFormat::Json: {
        Json units = Json::array();
        const Json total = run.Analysis.HasRoutines ? Json(run.Analysis.TotalSize) : Json(nullptr);
        for (const ResultRow& row : tables.Modules.Rows)
            units.push_back({{"name", utf8(row.Name)}, {"size", row.Size}});
        Json items = Json::array();
        for (const ResultRow& row : tables.Items.Rows)
            items.push_back({{"name", utf8(row.Name)},
                             {"address", utf8(row.AddressText)},
                             {"size", row.Size},
                             {"unit", utf8(row.Unit)},
                             {"type", typeText(row.Type)}});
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
        const TextTable modules = TableCells(tables.Modules);
        const TextTable items = TableCells(tables.Items);
        std::string md =
            "### " + mdCell(moduleTitle) + "\n\n" + mdRow(modules[0]) + "|:---|---:|\n";
        for (std::size_t r = 1; r < modules.size(); ++r)
            md += mdRow(modules[r]);
        md += "\n### " + mdCell(itemTitle) + "\n\n" + mdRow(items[0]) +
              "|:---|:---|---:|:---|:---|\n";
        for (std::size_t r = 1; r < items.size(); ++r)
            md += mdRow(items[r]);
        md += "\nAll sizes in: " + mdCell(run.SizeUnit) + "\n";
        if (run.Capacity)
            md += "\n" + capacityLine(*run.Capacity, mdCell(run.SizeUnit)) + "\n";
        return md;
    }
    }
    return {};
}

std::string FormatDiff(const ProjectResult& before, const ProjectResult& after,
                       const ProjectDiff& diff, ReportFormat format) {
    const std::string against =
        " of project \"" + after.ProjectName + "\" against \"" + before.ProjectName + "\"";
    const std::string totalLine = "Total" + against + ": " + std::to_string(diff.OldTotal) +
                                  " -> " + std::to_string(diff.NewTotal) + " (" +
                                  signedText(diff.TotalChange()) + ")";
    switch (format) {
    case ReportFormat::Text: {
        const TextTable units = diffTable(unitDiffHeaders, diff.Units, unitDiffCells);
        const TextTable items = diffTable(itemDiffHeaders, diff.Items, itemDiffCells);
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
                             {"type", typeText(e.Type)},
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
