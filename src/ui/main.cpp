/*
 * Passes the arguments to polyknit::ui::Main and returns its result.
 */
#include "ui/app.h"

int main(int argc, char** argv) { return polyknit::ui::Main(argc, argv); }
