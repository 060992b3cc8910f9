#include "ReportTool.h"

#include "platform/core/Process.h"

#include <sstream>

int main(int argc, char** argv) {
    InitProcess(argc, argv);
    std::ostringstream out, err;
    const int status = RunReportTool(ProgramArguments(), out, err);
    // With the system's line ends, as a report written to a file gets them.
    WriteToStandardOutput(out.str());
    WriteToStandardError(err.str());
    return status;
}
