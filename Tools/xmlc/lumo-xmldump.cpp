/*
 * Runs the dumper on the standard streams and exits with its result.
 */
#include "Commands.h"
#include "FileIO.h"

#include <iostream>

int main(int argc, char** argv)
{
    // Comes first so that it covers all of runDumper's output.
    lumo::xmlc::ignoreFileSizeSignal();
    return lumo::xmlc::runDumper(argc, argv, std::cout, std::cerr);
}
