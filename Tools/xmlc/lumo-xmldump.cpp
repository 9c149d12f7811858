#include "Commands.h"

#include <iostream>

int main(int argc, char** argv)
{
    return lumo::xmlc::runDumper(argc, argv, std::cout, std::cerr);
}
