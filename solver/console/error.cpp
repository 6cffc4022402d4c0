/*
 * Stops the solver with a message. Each stop writes its lines to the given stream, flushes, and
 * ends in er_stop or plain_stop, which throw SolverExit with kErrorStatus instead of returning.
 * The check_ functions call their matching stop only when their test fails. io_err chooses its
 * detail text by kind and line and always ends with kCodeFile.
 */
#include "console/error.h"

#include <filesystem>
#include <string>

#include "console/console.h"

namespace surge {

// Flushing before the throw puts the message out before the exception unwinds the solver.
void er_stop(std::ostream& out, int code) {
    out << " Error Code: " << code << '\n';
    out.flush();
    throw SolverExit{kErrorStatus};
}

void plain_stop(std::ostream& out, std::string_view line) {
    out << ' ' << line << '\n';
    out.flush();
    throw SolverExit{kErrorStatus};
}

// The trimmed `what` names the object that could not be allocated; the code given is
// kCodeAllocation.
void allocation_er_stop(std::ostream& out, std::string_view what) {
    out << " Memory Allocation Error!\n";
    out << "  (" << trim(what) << ")\n";
    er_stop(out, kCodeAllocation);
}

// Any nonzero status counts as a failed allocation.
void check_allocation(std::ostream& out, int status, std::string_view what) {
    if (status != 0) allocation_er_stop(out, what);
}

void nnover_er_stop(std::ostream& out, std::string_view what, long long count, long long limit) {
    out << ' ' << trim(what) << " Number is Over! (" << count << " / " << limit << ")\n";
    er_stop(out, kCodeRange);
}

// A count equal to the limit passes; 101 against 100 prints " ... Number is Over! (101 / 100)" and
// stops.
void check_over_numbers(std::ostream& out, std::string_view what, long long count, long long limit) {
    if (count > limit) nnover_er_stop(out, what, count, limit);
}

void fnover_er_stop(std::ostream& out, std::string_view what, long long length, long long limit) {
    out << ' ' << trim(what) << " File Name is Over! (" << length << " / " << limit << ")\n";
    er_stop(out, kCodeRange);
}

void check_fname_size(std::ostream& out, std::string_view what, long long length, long long limit) {
    if (length > limit) fnover_er_stop(out, what, length, limit);
}

// The message shows both values, such as "(12 /= 10)", and stops with kCodeRange.
void incorrect_er_stop(std::ostream& out, std::string_view what, long long a, long long b) {
    out << ' ' << trim(what) << " is Incorrect! (" << a << " /= " << b << ")\n";
    er_stop(out, kCodeRange);
}

void check_eq_int(std::ostream& out, std::string_view what, long long a, long long b) {
    if (a != b) incorrect_er_stop(out, what, a, b);
}

void gpu_er_stop(std::ostream& out, std::string_view what, int code) {
    out << " GPU Error!\n";
    out << "  (" << trim(what) << ")\n";
    er_stop(out, code);
}

// Kind 'E' reports an early end at `line` and 'R' a failed read. Any other kind with line below 1
// is a failed open, which also prints the working directory when it can be found; the error_code
// form does not throw. Otherwise the value at `line` is named with `description`.
void io_err(std::ostream& out, std::string_view file, std::string_view procedure, long line,
            std::string_view description, char kind, std::string_view cause) {
    const std::string name = "\"" + trim(file) + "\"";
    out << " Failed.\n";
    out << " Abnormal action at " << trim(procedure) << " Method.\n";
    if (kind == 'E') {
        out << "   Error Detail   : Illegal end of " << name << " at line " << line << ".\n";
    } else if (kind == 'R') {
        out << "   Error Detail   : Failed to read " << name << ".\n";
    } else if (line < 1) {
        out << "   Error Detail  : Failed to open.\n";
        out << "   - Please confirm the existence of the " << name << ".\n";
        std::error_code ec;
        auto cwd = std::filesystem::current_path(ec);
        if (!ec) out << "   - Work directory is \"" << cwd.string() << "\".\n";
    } else {
        out << " Abnormal action : " << name << " at line " << line << ".\n";
        out << "   Error Detail  : Please check a " << trim(description) << ".\n";
    }
    // The cause follows any of the four texts when it is not empty.
    if (!cause.empty()) out << "   - " << cause << ".\n";
    er_stop(out, kCodeFile);
}

// Writes only the cause, and nothing for an empty one; unlike the others it does not stop the
// solver.
void file_cause(std::ostream& out, std::string_view cause) {
    if (!cause.empty()) out << "  (" << cause << ")\n";
}

}  // namespace surge
