#pragma once

// What the parts of zelmora-report share: its exit statuses, the two kinds
// of error that end a run, and small pieces of its messages.

#include <string>
#include <vector>

enum Exit { Done = 0, OverBudget = 1, BadUsage = 2, Failed = 3 };

// Bad usage (exit 2): the command line, or what it names, cannot be run.
struct UsageError {
    std::string message;
};
// The analysis failed (exit 3).
struct Failure {
    std::string message;
};

std::string InQuotes(const std::string& text);

// A path's extension in lower case: ".lst", ".log".
std::string LowerExtension(const std::string& path);

// "; did you mean "Motor"?" for the names close to name, or nothing.
std::string ClosestNames(const std::string& name, const std::vector<std::string>& names);
