/*
 * Passes the command line and standard streams to runCompiler, whose result becomes the exit
 * status.
 */
#include "Commands.h"

#include <iostream>

int main(int argc, char** argv)
{
    return lumo::xmlc::runCompiler(argc, argv, std::cout, std::cerr);
}
