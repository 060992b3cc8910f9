/*
 * Hands both arguments on and makes RunZelmora's result the exit code.
 */
#include "Startup.h"

int main(int argc, char** argv) {
    return RunZelmora(argc, argv);
}
