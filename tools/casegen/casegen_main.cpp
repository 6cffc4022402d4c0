/*
 * Calls formats::ignore_file_size_signal, then runs casegen and returns RunCasegen's exit status.
 */
#include "Driver.h"
#include "file.h"

int main(int argc, char** argv) {
    formats::ignore_file_size_signal();
    return casegen::RunCasegen(argc, argv);
}
