#include "Driver.h"

int main(int argc, char** argv) { return casegen::RunCasegen(argc, argv); }
