#include "ReportTool.h"

#include "platform/core/Process.h"

int main(int argc, char** argv) {
    InitProcess(argc, argv);
    return ReportToolMain(ProgramArguments());
}
