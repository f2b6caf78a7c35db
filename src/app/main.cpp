/*
 * Hands the program's path, argv[0], to ProgramMain and returns its result as the exit code.
 */
#include "gui/program_main.h"

int main(int, char **argv)
{
    return ProgramMain(argv[0]);
}
