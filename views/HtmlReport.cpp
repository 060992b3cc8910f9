#include "HtmlReport.h"

std::string HtmlReport(const ProjectResult&, const ReportTables&, const std::vector<BudgetCheck>&) {
    return {};
}

std::string HtmlDiff(const ProjectResult&, const ProjectResult&, const ProjectDiff&,
                     const std::vector<BudgetCheck>&, const DiffRows&, const DiffRows&,
                     const std::optional<DiffEntry>&) {
    return {};
}
