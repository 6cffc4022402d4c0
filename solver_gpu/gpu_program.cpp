/*
 * Runs the device build end to end. run reads the device number and the CalcParameter file,
 * initialises the GPU solver and drives the solver's main loop with the device procedures from
 * gpu_procedures. It then frees the device and parameter state and prints the timings.
 * tsunami_gpu_main prints the banner and shows the usage when there are no arguments. Otherwise it
 * turns a SolverExit thrown anywhere in run into the returned status, and it flushes the console
 * on every path.
 */
#include "gpu_program.h"

#include <cstdint>

#include "console/console.h"
#include "console/error.h"
#include "console/timer.h"
#include "gpu_hooks.h"
#include "gpu_stepping.h"
#include "input/parameter_read.h"
#include "main_program.h"
#include "output/recording.h"
#include "tsunami_gpu.h"

namespace surge {

namespace {

void usage(std::ostream& out, const std::string& program) {
    // "propargation" is misspelt on purpose: the usage text is kept byte for
    // byte, as other programs and users' scripts read it.
    out << "SYNOPSIS\n"
        << "    Usage: " << program << " <CalcParameter filename> <Device Number>\n"
        << "\n"
        << "DESCRIPTION\n"
        << "    " << program << " calculates TSUNAMI propargation and run-up using GPU.\n"
        << "\n"
        << "EXAMPLE\n"
        << "    $./" << program << " CalcParameter_EXAMPLE.txt 0\n"
        << "\n";
}

int run(GpuSolver& g, const std::vector<std::string>& args) {
    Solver& s = g.s;
    std::ostream& out = s.out;
    const int32_t run_timer = start_timer();
    output_line(out, "INITIALIZE");
    // The device number is read before the CalcParameter file is opened.
    g.gpu.mydevice = args.size() >= 2 ? read_device_number(out, args[1]) : 0;
    parameter_read(s, calc_parameter_name(args[0]));

    const int32_t init_timer = start_timer();
    tsunami_init_gpu(g);
    timing_line(out, "TSUNAMI_INIT TIME=", init_timer);

    main_loop(s, gpu_procedures(g));
    output_line(out, "FREE VEC");
    tsunami_destroy_gpu(g);
    parameter_destroy(s);
    timing_line(out, "TOTAL TIME=", run_timer);
    return 0;
}

}  // namespace

RunProcedures gpu_procedures(GpuSolver& g) {
    // Every lambda captures g by reference, so g must outlive the returned procedures; each
    // forwards to the matching device-build step.
    return {[&g](int step) { tsunami_mass_gpu(g, step); },
            [&g](int step) { tsunami_momentum_gpu(g, step); },
            [&g](int step) { tsunami_cal_arrivaltime_gpu(g, step); },
            [&g](int step) { tsunami_change_gpu(g, step); },
            [&g](int step) { tsunami_out_snapshot_gpu(g, step); },
            [&g] { tsunami_out_end_gpu(g); }};
}

int tsunami_gpu_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const std::string& program) {
    program_banner(out, program);
    // With no arguments the program only shows the usage and exits with status 0.
    if (args.empty()) {
        usage(out, program);
        out.flush();
        return 0;
    }
    GpuSolver g(out, err);
    int status = 0;
    try {
        status = run(g, args);
    } catch (const SolverExit& e) {
        out.flush();
        status = e.status;
    }
    out.flush();
    return status;
}

}  // namespace surge
