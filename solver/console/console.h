// Console text of the solver: free-form echo lines, fixed-layout edit
// descriptors (Iw, Fw.d, I0) and list-directed reading of value lines.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "text_input.h"

namespace surge {

// ---- Number forms -------------------------------------------------------

// Free numeric form: an integer in as many digits as it needs; a real in the
// shortest text that reads back to the same value, always with a decimal
// point or an exponent so that it reads as a real ("3.0", "0.1", "1e-05").
std::string free_int(long long v);
std::string free_real(float v);
std::string free_double(double v);

// Iw: right-aligned in w columns, w asterisks when it does not fit.
std::string fmt_i(long long v, int w);
// I0: as many digits as needed.
std::string fmt_i0(long long v);
// Fw.d: fixed point with d decimals right-aligned in w columns; a leading
// zero is dropped when only that makes it fit; w asterisks otherwise.
std::string fmt_f(double v, int w, int d);

// Removes leading and trailing blanks (spaces and tabs).
std::string trim(std::string_view s);
// Removes trailing blanks only.
std::string trim_right(std::string_view s);
// True when s holds nothing but blanks (an item left empty, a file not named).
inline bool is_blank(std::string_view s) { return trim(s).empty(); }

// Nearest integer of a single-precision value, halves away from zero (the
// step counts of times given in seconds). A value beyond the range of int
// gives the end of the range it lies beyond: an output interval of 1e30 s
// counts as longer than any run, where the conversion alone would wrap it
// to 0 (and 0 is taken as "every step").
inline int nint(float v) {
    if (v >= 2147483648.0f) return INT_MAX;
    if (v < -2147483648.0f) return INT_MIN;
    return static_cast<int>(std::lround(v));
}

// ---- Console lines --------------------------------------------------------

// The text without leading and trailing blanks, as one line.
void output_line(std::ostream& out, std::string_view text);
// An empty line.
void output_lf(std::ostream& out);
// n blanks, then the text without leading and trailing blanks, as one line.
void output_sp_plus_line(std::ostream& out, int n, std::string_view text);

// A free-form line: one leading blank, then texts written as they stand and
// numbers each set off by one blank. " Origin Point= 1000.0 2000.0"
class FreeLine {
public:
    FreeLine() : s_(" ") {}
    FreeLine& text(std::string_view t) {
        s_ += t;
        return *this;
    }
    FreeLine& i(long long v) {
        s_ += ' ';
        s_ += free_int(v);
        return *this;
    }
    FreeLine& r(float v) {
        s_ += ' ';
        s_ += free_real(v);
        return *this;
    }
    FreeLine& d(double v) {
        s_ += ' ';
        s_ += free_double(v);
        return *this;
    }
    const std::string& str() const { return s_; }

private:
    std::string s_;
};

// ---- List-directed reading ----------------------------------------------

// One item of a list-directed read. Items left untouched (null values, or
// after a slash) keep the value they had before the read.
struct ListItem {
    enum class Kind { Int, Real, Text } kind;
    void* target;
    static ListItem of(int& v) { return {Kind::Int, &v}; }
    static ListItem of(float& v) { return {Kind::Real, &v}; }
    static ListItem of(std::string& v) { return {Kind::Text, &v}; }
};

// Outcome of reading values from one source of records.
enum class ReadStatus { Ok, End, Bad };

// Reads list-directed values from a sequence of records (lines): values are
// separated by blanks, tabs or commas; two commas in a row (or a leading
// comma) give a null value; r*c repeats c r times and r* gives r nulls; a
// slash ends the read leaving the remaining items unchanged; a read that runs
// out of values on a line continues on the next line (so wholly blank lines
// are passed over); values beyond those wanted are dropped with the rest of
// the last line. Quoted texts ('...' or "...") may hold any character, a
// doubled quote standing for one; an unquoted text ends at a blank, comma or
// slash.
// Reads records, whole lines without their line ends, from a stream or
// from a file through a LineReader (whole lines); a read error or an
// over-long line ends the records like the end of the file, and the
// LineReader's failed() then tells them apart.
class ListReader {
public:
    explicit ListReader(std::istream& in) : stream_(&in) {}
    explicit ListReader(formats::LineReader& in) : file_(&in) {}

    // Reads the items from the next records. On End nothing more was
    // available (end of file before the first value); on Bad a value did not
    // read as its kind, and bad_token() holds it.
    ReadStatus read(const std::vector<ListItem>& items);
    // Reads one whole line as text, without its line end. False at end of file.
    bool read_line(std::string& line);
    // Reads a label line: skips wholly blank lines and consumes the first
    // line that holds anything. False at end of file.
    bool read_label();

    // Line number (1-based) of the last line consumed.
    long line_number() const { return line_no_; }
    const std::string& bad_token() const { return bad_; }

private:
    bool next_record();

    std::istream* stream_ = nullptr;
    formats::LineReader* file_ = nullptr;
    std::string rec_;
    long line_no_ = 0;
    std::string bad_;
};

// Reads list-directed values from a single line only: true when every item
// received a value or a null, or a slash ended the list; false when the line
// ran out first or a value did not read as its kind.
bool read_list_line(const std::string& line, const std::vector<ListItem>& items);

// Converts one list-directed token. Reals accept Fortran exponent letters
// (d, D, q, Q) as well as e and E; integers must be whole decimal numbers.
bool parse_int(std::string_view tok, int& v);
bool parse_real(std::string_view tok, float& v);

}  // namespace surge
