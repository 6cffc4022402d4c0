// surgesim: the long-wave tsunami solver.
#include <exception>
#include <iostream>

#include "file.h"
#include "main_program.h"
#include "threads/wait_policy.h"

// Runs the solver on the arguments after the program name, after ignoring the file-size signal and
// choosing the thread waiting from argv.
int main(int argc, char** argv) {
    formats::ignore_file_size_signal();
    surge::choose_thread_waiting(argv);
    std::ios::sync_with_stdio(false);
    try {
        return surge::tsunami_main(std::vector<std::string>(argv + 1, argv + argc), std::cout);
    } catch (const std::exception& e) {
        // The console written so far is flushed before the error line goes to stderr.
        std::cout.flush();
        std::cerr << "surgesim: " << e.what() << '\n';
        return 1;
    }
}
