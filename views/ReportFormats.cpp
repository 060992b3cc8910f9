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

const char* const moduleHeaders[] = {"Name", "Size"};
const char* const itemHeaders[] = {"Name", "Address", "Size", "Unit", "Type"};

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

void setHeaders(TStringGridData& grid, const char* const* headers) {
    for (int c = 0; c < grid.ColCount(); ++c)
        grid.SetCell(c, 0, headers[c]);
}

} // namespace

ReportTables BuildTables(const ProjectRun& run, std::uint8_t moduleOrder, std::uint8_t itemOrder,
                         const std::string& selection) {
    ReportTables tables;
    setHeaders(tables.Modules, moduleHeaders);
    setHeaders(tables.Items, itemHeaders);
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
            "### " + mdCell(moduleTitle) + "\n\n" + mdRow({"Name", "Size"}) + "|:---|---:|\n";
        for (const auto& row : dataRows(tables.Modules))
            md += mdRow(row);
        md += "\n### " + mdCell(itemTitle) + "\n\n" +
              mdRow({"Name", "Address", "Size", "Unit", "Type"}) + "|:---|:---|---:|:---|:---|\n";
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
        TStringGridData units(5, static_cast<int>(diff.Units.size()) + 1);
        const char* uh[] = {"Unit", "Old", "New", "Change", "Status"};
        setHeaders(units, uh);
        for (std::size_t i = 0; i < diff.Units.size(); ++i) {
            const DiffEntry& e = diff.Units[i];
            const int r = static_cast<int>(i) + 1;
            const std::string cells[] = {e.Name, optionalText(e.Old), optionalText(e.New),
                                         signedText(e.Change()), e.Status()};
            for (int c = 0; c < 5; ++c)
                units.SetCell(c, r, cells[c]);
        }
        TStringGridData items(7, static_cast<int>(diff.Items.size()) + 1);
        const char* ih[] = {"Name", "Unit", "Type", "Old", "New", "Change", "Status"};
        setHeaders(items, ih);
        for (std::size_t i = 0; i < diff.Items.size(); ++i) {
            const DiffEntry& e = diff.Items[i];
            const int r = static_cast<int>(i) + 1;
            const std::string cells[] = {e.Name,
                                         e.Unit,
                                         e.Type,
                                         optionalText(e.Old),
                                         optionalText(e.New),
                                         signedText(e.Change()),
                                         e.Status()};
            for (int c = 0; c < 7; ++c)
                items.SetCell(c, r, cells[c]);
        }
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
        for (const DiffEntry& e : diff.Units)
            csv += csvLine({"unit", e.Name, "", "", optionalText(e.Old), optionalText(e.New),
                            signedText(e.Change()), e.Status()});
        for (const DiffEntry& e : diff.Items)
            csv += csvLine({"item", e.Name, e.Unit, e.Type, optionalText(e.Old),
                            optionalText(e.New), signedText(e.Change()), e.Status()});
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
        std::string md = "**" + mdCell(totalLine) + "**\n\n### Units\n\n" +
                         mdRow({"Unit", "Old", "New", "Change", "Status"}) +
                         "|:---|---:|---:|---:|:---|\n";
        for (const DiffEntry& e : diff.Units)
            md += mdRow({e.Name, optionalText(e.Old), optionalText(e.New), signedText(e.Change()),
                         e.Status()});
        md += "\n### Routines/Constants\n\n" +
              mdRow({"Name", "Unit", "Type", "Old", "New", "Change", "Status"}) +
              "|:---|:---|:---|---:|---:|---:|:---|\n";
        for (const DiffEntry& e : diff.Items)
            md += mdRow({e.Name, e.Unit, e.Type, optionalText(e.Old), optionalText(e.New),
                         signedText(e.Change()), e.Status()});
        md += "\nAll sizes in: " + mdCell(after.SizeUnit) + "\n";
        return md;
    }
    }
    return {};
}
