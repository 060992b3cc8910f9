#pragma once

// The budgets a request gives, checked against the run: each names a figure
// of the build (the ROM used, a unit, RAM, the growth since the baseline, the
// call depth), which is compared with its limit (views/Budgets).

#include "project/ProjectDiff.h"
#include "report/ReportRequest.h"

#include <string>
#include <vector>

// The units a budget or --unit may name: the project's, and "(no unit)".
std::vector<std::string> UnitNamesOf(const ProjectResult& run);

// The checks in the order the budgets were given by kind. diff is the
// comparison's, for the growth budgets. Throws UsageError for a unit the
// project does not have, a share of a capacity the log does not state, and
// --max-depth hw on a device without a hardware stack; Failure for a RAM
// budget on a listing whose variables cannot be counted.
std::vector<BudgetCheck> CheckBudgets(const RequestBudgets& budgets, const ProjectResult& run,
                                      const ProjectDiff* diff);
