// polyknit-convert: converts the smooth-triangle meshes of a POV-Ray scene into one mesh2 object.
#include <unistd.h>

#include <iostream>

#include "cli/convert_cli.h"

int main(int argc, char** argv) {
    return polyknit::cli::RunConvert(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
