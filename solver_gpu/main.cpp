// surgesim_cuda: the long-wave tsunami solver on one CUDA device.
#include <exception>
#include <iostream>

#include "file.h"
#include "gpu_program.h"
#include "threads/wait_policy.h"

int main(int argc, char** argv) {
    formats::ignore_file_size_signal();
    surge::choose_thread_waiting(argv);
    std::ios::sync_with_stdio(false);
    try {
        // The program name is dropped, and the driver's result is the exit status.
        return surge::tsunami_gpu_main(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    } catch (const std::exception& e) {
        // Console output goes out before the error line, so the two streams stay in order when
        // they share a terminal.
        std::cout.flush();
        std::cerr << "surgesim_cuda: " << e.what() << '\n';
        return 1;
    }
}
