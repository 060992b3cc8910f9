/*
 * Prepares the rows of a report and picks the writer for the format asked for. BuildTables fills
 * and sorts the tables that FormatReport takes; SelectDiffRows splits the entries of a comparison,
 * and FormatDiff gets the result through DiffViewOf before it calls a writer. The selected rows
 * are pointers into the entries passed in, so those must stay alive and in place while the rows
 * are used.
 */
#include "ReportFormats.h"

#include "views/Formats.h"

ReportTables BuildTables(const ProjectResult& run, std::uint8_t moduleOrder, std::uint8_t itemOrder,
                         const std::string& selection) {
    ReportTables tables;
    // Set before the early returns, so that a title can name the selection even over an empty
    // table.
    tables.Selection = selection;
    if (!run.Analysis.HasRoutines)
        return tables; // the window keeps only the header rows
    tables.Modules = ModuleTable(run.Analysis.Modules);
    SortTable(tables.Modules, moduleOrder, RowLimits::None);
    if (run.Analysis.Items.empty())
        return tables;
    AddItemRows(tables.Items, run.Analysis.Items, selection, RowLimits::None);
    SortTable(tables.Items, itemOrder, RowLimits::None);
    return tables;
}

std::optional<double> PercentChange(const DiffEntry& entry) {
    // An old size of 0 would divide by zero. A change of 50 on an old size of 200 gives 25.
    if (!entry.Old || *entry.Old == 0)
        return std::nullopt;
    return 100.0 * static_cast<double>(entry.Change()) / static_cast<double>(*entry.Old);
}

DiffRows SelectDiffRows(const std::vector<DiffEntry>& entries, const DiffFilter& filter) {
    DiffRows rows;
    // Top takes the first entries that qualify, so they must come in largest change first. With
    // Top 2, MinChange 5 and changes of -40, 10, 8 and 3, the first two are shown; 8 is beyond Top
    // and 3 too small, so both go to Rest. The sign plays no part.
    for (const DiffEntry& e : entries) {
        const std::int64_t change = e.Change();
        const std::uint64_t size =
            change < 0 ? static_cast<std::uint64_t>(-change) : static_cast<std::uint64_t>(change);
        // Both sides must be present: an entry of size 0 that only one build has also shows a
        // change of 0, yet it was added or removed.
        if (change == 0 && filter.HideUnchanged && e.Old && e.New)
            ++rows.HiddenUnchanged;
        else if (size < filter.MinChange || (filter.Top && rows.Shown.size() >= *filter.Top))
            rows.Rest.push_back(&e);
        else
            rows.Shown.push_back(&e);
    }
    return rows;
}

std::string FormatWhy(const ProjectResult& run, std::uint32_t node, const ReportOptions& options) {
    // Markdown alone has its own form here; the other formats all get the text.
    if (options.Format == ReportFormat::Markdown)
        return MarkdownWhy(run, node);
    return TextFormatWhy(run, node, options);
}

std::string FormatReport(const ProjectResult& run, const ReportTables& tables,
                         const ReportOptions& options) {
    switch (options.Format) {
    case ReportFormat::Text:
        return TextFormatReport(run, tables, options);
    case ReportFormat::Csv:
        return CsvReport(run, tables, options);
    case ReportFormat::Json:
        return JsonReport(run, tables, options);
    case ReportFormat::Markdown:
        return MarkdownReport(run, tables, options);
    case ReportFormat::Html:
        return HtmlReport(run, tables, options);
    }
    // Reached only by a value outside the enumerators; a new format needs a case both here and in
    // FormatDiff.
    return {};
}

std::string FormatDiff(const ProjectResult& before, const ProjectResult& after,
                       const ProjectDiff& diff, const ReportOptions& options,
                       const DiffFilter& filter) {
    const DiffView view = DiffViewOf(before, after, diff, filter);
    switch (options.Format) {
    case ReportFormat::Text:
        return TextFormatDiff(before, after, diff, options, view);
    case ReportFormat::Csv:
        return CsvDiff(after, diff, options, view);
    case ReportFormat::Json:
        return JsonDiff(before, after, diff, options, view);
    case ReportFormat::Markdown:
        return MarkdownDiff(before, after, diff, options, view);
    case ReportFormat::Html:
        return HtmlDiff(before, after, diff, options, view);
    }
    return {};
}
