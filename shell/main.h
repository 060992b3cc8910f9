#pragma once

// Program start: runs Zelmora with the process' arguments and returns its exit code.
int RunZelmora(int argc, char** argv);
