#include "ReportTool.h"

#include "platform/core/Os.h"
#include "platform/core/Process.h"

int main(int argc, char** argv) {
    // A run builds its tables once and ends.
    os::KeepFreedMemoryForReuse();
    InitProcess(argc, argv);
    return ReportToolMain(ProgramArguments());
}
