// zelmora-report with speed tricks turned off, for measuring what each one
// earns against the same program with all on (bench/tricks.sh):
//   zelmora_tuned_report [--trick-off NAME]... [zelmora-report's arguments]
//   zelmora_tuned_report --tricks       the tricks' names, one a line

#include "bench/TricksOff.h"
#include "platform/core/ByteScan.h"
#include "platform/core/Os.h"
#include "platform/core/Process.h"
#include "report/ReportTool.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--tricks") {
        for (const std::string& name : TrickNames())
            std::printf("%s\n", name.c_str());
        return 0;
    }
    TricksOff off;
    if (!TakeTricksOff(argc, argv, off))
        return 2;
    const ScopedTuning tuning(off.Sizes);
    bytescan::RunScalar(off.ScalarKernels);
    // What report/report_program.cpp does.
    os::KeepFreedMemoryForReuse();
    InitProcess(argc, argv);
    return ReportToolMain(ProgramArguments());
}
