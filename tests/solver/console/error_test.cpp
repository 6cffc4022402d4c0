// The error reporters: message lines, code line and exit status; timers
// and the timing line.
#include "console/error.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "console/console.h"
#include "console/timer.h"
#include "stop_report.h"

using namespace surge;

// stop_report returns the text a reporter wrote and the exit status it stopped with, or -1 with
// empty text when it did not stop.
TEST(ErrorReporters, MessagesCodesAndStatus) {
    struct Case {
        std::pair<std::string, int> got;
        std::string want;
        // -1 marks a check that passed, such as a count equal to its limit or an allocation status
        // of 0.
        int status;
    } cases[] = {
        {stop_report([](std::ostream& o) { check_over_numbers(o, "Dump 1D Best Station Grid", 9999, 9999); }), "", -1},
        {stop_report([](std::ostream& o) { check_over_numbers(o, "Dump 1D Best Station Grid", 10000, 9999); }),
         " Dump 1D Best Station Grid Number is Over! (10000 / 9999)\n Error Code: 100\n", 1},
        {stop_report([](std::ostream& o) { check_fname_size(o, "Land Map   ", 257, 256); }),
         " Land Map File Name is Over! (257 / 256)\n Error Code: 100\n", 1},
        {stop_report([](std::ostream& o) { check_fname_size(o, "Land Map", 256, 256); }), "", -1},
        {stop_report([](std::ostream& o) { check_allocation(o, 0, "regions"); }), "", -1},
        {stop_report([](std::ostream& o) { check_allocation(o, 12, "  tsunami::alloc_tsunami_array::hm "); }),
         " Memory Allocation Error!\n  (tsunami::alloc_tsunami_array::hm)\n Error Code: 102\n", 1},
        {stop_report([](std::ostream& o) { er_stop(o, 104); }), " Error Code: 104\n", 1},
        {stop_report([](std::ostream& o) { check_eq_int(o, "Region No", 2, 1); }),
         " Region No is Incorrect! (2 /= 1)\n Error Code: 100\n", 1},
        {stop_report([](std::ostream& o) { gpu_er_stop(o, "cudaMalloc", 102); }),
         " GPU Error!\n  (cudaMalloc)\n Error Code: 102\n", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.first, c.want);
        EXPECT_EQ(c.got.second, c.status);
    }
}

// The kind letter chooses the detail lines: 'L' names a line to check, 'E' an illegal end, and 'O'
// a failed open. Spaces around the file name are dropped.
TEST(ErrorReporters, InputFileReport) {
    auto bad = stop_report([](std::ostream& o) { io_err(o, " st.txt ", "parameter_read", 3, "station line", 'L'); });
    EXPECT_EQ(bad.first,
              " Failed.\n Abnormal action at parameter_read Method.\n Abnormal action : \"st.txt\" at line 3.\n"
              "   Error Detail  : Please check a station line.\n Error Code: 101\n");
    auto end = stop_report([](std::ostream& o) { io_err(o, "c.txt", "parameter_read", 7, "", 'E'); });
    EXPECT_NE(end.first.find("   Error Detail   : Illegal end of \"c.txt\" at line 7.\n"), std::string::npos);
    auto open = stop_report([](std::ostream& o) { io_err(o, "no.txt", "parameter_read", 0, "", 'O'); });
    EXPECT_NE(
        open.first.find("   Error Detail  : Failed to open.\n   - Please confirm the existence of the \"no.txt\".\n"),
        std::string::npos);
    // The working directory differs between runs, so only the start of that line is checked.
    EXPECT_NE(open.first.find("   - Work directory is \""), std::string::npos);
    EXPECT_EQ(open.second, 1);
}

// Wrap case: 10 ticks up to INT32_MAX and 5 past it make 15 ticks, which at 1000 per second give
// 0.015 s.
TEST(Timers, CountsAndTimingLine) {
    // One wrap of the counter: 10 ticks before the largest count, 5 after it.
    EXPECT_FLOAT_EQ(elapsed_seconds(INT32_MAX - 10, 5, 1000, INT32_MAX), 0.015f);
    // No wrap: 1500 - 1000 = 500 ticks at 1000 per second give 0.5 s.
    EXPECT_FLOAT_EQ(elapsed_seconds(1000, 1500, 1000, INT32_MAX), 0.5f);
    std::ostringstream o;
    output_line(o, std::string("    CALC. TIME=") + fmt_f(0.5f, 12, 4) + "SEC  ");
    // The leading and trailing spaces of the built text are dropped in the written line.
    EXPECT_EQ(o.str(), "CALC. TIME=      0.5000SEC\n");
}
