// Error reporters of the solver. Each writes its message lines and a code
// line to the console and ends the run by throwing SolverExit, which the
// program's main turns into the process exit status.
#pragma once

#include <ostream>
#include <string_view>

namespace surge {

// Thrown to end the run; `status` is the process exit status.
struct SolverExit {
    int status;
};

// Exit status of every error stop (a complete run and the usage text exit 0).
inline constexpr int kErrorStatus = 1;

// Error codes of the code line.
inline constexpr int kCodeRange = 100;        // a count, length or nesting relation out of range
inline constexpr int kCodeFile = 101;         // a grid or text file that cannot be used
inline constexpr int kCodeAllocation = 102;   // a failed allocation
inline constexpr int kCodeCoordinates = 104;  // an unsupported pair of coordinate systems

// Writes " Error Code: " and the code, then ends the run.
[[noreturn]] void er_stop(std::ostream& out, int code);
// Ends the run after a message line of its own, without a code line.
[[noreturn]] void plain_stop(std::ostream& out, std::string_view line);

void check_allocation(std::ostream& out, int status, std::string_view what);
void check_over_numbers(std::ostream& out, std::string_view what, long long count, long long limit);
void check_fname_size(std::ostream& out, std::string_view what, long long length, long long limit);
void check_eq_int(std::ostream& out, std::string_view what, long long a, long long b);

[[noreturn]] void gpu_er_stop(std::ostream& out, std::string_view what, int code);
[[noreturn]] void incorrect_er_stop(std::ostream& out, std::string_view what, long long a, long long b);
[[noreturn]] void allocation_er_stop(std::ostream& out, std::string_view what);
[[noreturn]] void nnover_er_stop(std::ostream& out, std::string_view what, long long count, long long limit);
[[noreturn]] void fnover_er_stop(std::ostream& out, std::string_view what, long long length, long long limit);
inline void assert_segv() {}

// Report of a text input file that cannot be used, then code 101.
// kind 'E': the file ended early at `line`; kind 'R': the reading failed
// (a read error, an over-long line) before the end of the file; line 0:
// the file could not be opened; otherwise the value at `line` could not be
// read as `description`. A cause, when given, is one more detail line
// ("   - " + cause + ".") telling why the file could not be opened or read.
[[noreturn]] void io_err(std::ostream& out, std::string_view file, std::string_view procedure, long line,
                         std::string_view description, char kind, std::string_view cause = {});

// The detail line that follows "Fiald to open: " or "Fiald to read: ": two
// blanks and the cause in parentheses.
void file_cause(std::ostream& out, std::string_view cause);

}  // namespace surge
