/*
 * Drives one solver run. tsunami_main prints the banner, then either shows the usage and returns 0
 * when there is no argument, or builds a Solver and runs it. run reads the parameters,
 * initializes, hands main_loop the CPU procedures and then tears down, printing timing lines along
 * the way. main_loop calls the per-step procedures in a fixed order inside a StepTeam bracket. It
 * writes station rows through either the unified or the separate writer, chosen by
 * common.monolithic. A SolverExit caught during the run becomes the returned status once the
 * console is flushed.
 */
#include "main_program.h"

#include <cstdint>

#include "console/console.h"
#include "console/error.h"
#include "console/timer.h"
#include "input/parameter_read.h"
#include "output/recording.h"
#include "setup/setup.h"
#include "state/solver.h"
#include "stepping/stepping.h"
#include "threads/team_size.h"

namespace surge {

void program_banner(std::ostream& out, const std::string& program) {
    const std::string rule(56, '=');
    out << rule << '\n' << "      " << program << "   version 1.1.938\n" << rule << "\n\n";
}

void timing_line(std::ostream& out, const char* label, int32_t t0) {
    output_line(out, std::string("    ") + label + fmt_f(stop_timer(t0), 12, 4) + "SEC");
}

void main_loop(Solver& s, const RunProcedures& p) {
    std::ostream& out = s.out;
    tsunami_out_alloc(s);
    const int ke = s.param.ke;
    // The flag is read once, so the allocation, every step's row and the final flushes all use the
    // same writer family.
    const bool unified = s.common.monolithic != 0;
    if (unified) {
        tsunami_binout1b_unify_alloc(s, ke);
        // Step 0 writes the initial state's station row and snapshot before any step is computed.
        tsunami_binout1b_unify(s, 0);
    } else {
        tsunami_binout1b_alloc(s, ke);
        tsunami_binout1b(s, 0);
    }
    p.snapshot(0);

    output_line(out, "MAIN CALCULATION");
    StepTeam team;
    const int32_t loop_timer = start_timer();
    int32_t lap_timer = start_timer();
    // Steps run from 1 to ke, as set by parameter_read. With ke 0 the loop is skipped, but the
    // timing line, end-of-run output and flushes still happen.
    for (int step = 1; step <= ke; ++step) {
        if (step % 10 == 0) output_line(out, "STEP=" + fmt_i(step, 10) + "/" + fmt_i(ke, 10));
        // Steps with the monitor's scans cost more than the others.
        team.begin(!monitor_scans(s, step));
        // Each step calls mass, momentum, arrival times and change in this order; the station row
        // and snapshot below see the state after change.
        p.mass(step);
        p.momentum(step);
        p.arrivals(step);
        p.change(step);
        team.end();
        if (unified)
            tsunami_binout1b_unify(s, step);
        else
            tsunami_binout1b(s, step);
        p.snapshot(step);
        // Every 100th step prints the lap time and restarts the lap timer, so the line at step 200
        // covers steps 101 to 200.
        if (step % 100 == 0) {
            timing_line(out, "100 STEPS CALC. TIME=", lap_timer);
            lap_timer = start_timer();
        }
    }
    timing_line(out, "CALC. TIME=", loop_timer);

    p.out_end();
    if (unified) {
        tsunami_binout1b_flush_unify(s);
        tsunami_binout1b_flush_unify_dz(s);
    } else {
        tsunami_binout1b_flush(s);
    }
}

// The lambdas capture s by reference, so the returned procedures must not outlive s.
RunProcedures cpu_procedures(Solver& s) {
    return {[&s](int step) { tsunami_mass(s, step); },
            [&s](int step) { tsunami_momentum(s, step); },
            [&s](int step) { tsunami_cal_arrivaltime(s, step); },
            [&s](int step) { tsunami_change(s, step); },
            [&s](int step) { tsunami_out_snapshot(s, step); },
            [&s] { tsunami_out_end(s); }};
}

namespace {

void usage(std::ostream& out, const std::string& program) {
    // "propargation" is misspelt on purpose: the usage text is kept byte for
    // byte, as other programs and users' scripts read it.
    out << "SYNOPSIS\n"
        << "    Usage: " << program << " <CalcParameter filename>\n"
        << "\n"
        << "DESCRIPTION\n"
        << "    " << program << " calculates TSUNAMI propargation and run-up.\n"
        << "\n"
        << "EXAMPLE\n"
        << "    $./" << program << " CalcParameter_EXAMPLE.txt\n"
        << "\n";
}

void run(Solver& s, const std::string& arg) {
    std::ostream& out = s.out;
    const int32_t run_timer = start_timer();
    output_line(out, "INITIALIZE");
    // The parsed case must exist before tsunami_init. Teardown runs in the reverse order:
    // tsunami_destroy, then parameter_destroy.
    parameter_read(s, calc_parameter_name(arg));

    const int32_t init_timer = start_timer();
    tsunami_init(s);
    timing_line(out, "TSUNAMI_INIT TIME=", init_timer);

    main_loop(s, cpu_procedures(s));
    output_line(out, "FREE VEC");
    tsunami_destroy(s);
    parameter_destroy(s);
    timing_line(out, "TOTAL TIME=", run_timer);
}

}  // namespace

int tsunami_main(const std::vector<std::string>& args, std::ostream& out, const std::string& program) {
    program_banner(out, program);
    if (args.empty()) {
        usage(out, program);
        out.flush();
        return 0;
    }
    Solver s(out);
    try {
        run(s, args[0]);
    } catch (const SolverExit& e) {
        out.flush();
        return e.status;
    }
    out.flush();
    return 0;
}

}  // namespace surge
