// Reading the tools' text inputs.
//
// All text inputs share one style: a line whose first character is "#" is a
// comment; tokens are separated by blanks and tabs only, so the line end stays
// on the last token of a line (a blank or tab just before the line end, or an
// empty line, gives one more token holding only the line end, which reads as
// 0); integers are read like atol and reals like strtod.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "file.h"

namespace formats {

// Line buffer lengths of the readers: grid readers and the others.
inline constexpr std::size_t kGridLineBuffer = 8191;
inline constexpr std::size_t kTextLineBuffer = 1023;
// A buffer length without limit: every line is read whole.
inline constexpr std::size_t kWholeLine = static_cast<std::size_t>(-1);

// Reads a text file in pieces the way fgets does with a buffer of
// `buffer_len` bytes: a piece ends after a line feed or after buffer_len - 1
// characters, so a longer line continues as a further piece.
//
// Only a regular file is opened (a pipe too when `pipes` accepts it). The
// stream's state is checked after every read: a read error ends the reading
// as a failure, never as the end of the file, and so does a line longer
// than kMaxLineLength, however it is cut into pieces.
class LineReader {
public:
    explicit LineReader(std::size_t buffer_len = kGridLineBuffer, Pipes pipes = Pipes::Refused);

    // False when the file cannot be opened or is not a regular file; cause()
    // then says why.
    bool open(const std::string& path);
    void close();
    // Next piece, line feed included; false at the end of the file and when
    // the reading failed (failed() tells them apart).
    bool next(std::string& line);
    // Next piece that is not a comment.
    bool next_data(std::string& line);
    // Pieces read so far: the number of the last line read when every line
    // fits the buffer.
    std::size_t line_number() const { return pieces_; }
    // True when the reading stopped on a read error or an over-long line.
    bool failed() const { return failed_; }
    // Why open() or the reading failed ("No such file or directory", "not a
    // regular file (a directory)", "read error at line 3: Input/output error",
    // "line 2 is longer than 16777216 characters"); empty otherwise.
    const std::string& cause() const { return cause_; }

private:
    static constexpr std::size_t kReadBlock = 1 << 16;
    bool fail(std::string cause);
    // Reads the next block into the buffer; false at the end or on a failure.
    bool fill();
    FilePtr file_;
    std::size_t limit_;
    Pipes pipes_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0, end_ = 0;  // the unread part of the buffer
    std::size_t pieces_ = 0;
    std::size_t lines_ = 0;       // lines begun so far
    std::size_t line_chars_ = 0;  // characters before the line end of the current line read so far
    bool at_line_start_ = true;
    bool failed_ = false;
    std::string cause_;
};

inline bool is_comment(const std::string& line) { return !line.empty() && line[0] == '#'; }

// Splits `line` in place at blanks and tabs (separators become NULs) and
// fills `tokens` with pointers to the NUL-terminated tokens inside `line`.
// `line` must stay unchanged while the tokens are used.
void split_tokens(std::string& line, std::vector<const char*>& tokens);

// Puts a blank before every "-", so that a minus sign always starts a new
// number ("12.5-3.0" holds two numbers; "1.0e-05" falls apart into 1.0e and -05).
void blank_before_minus(std::string& line);

// atol and strtod semantics: the leading number of the text, 0 when none.
long to_long(const char* token);
int32_t to_int32(const char* token);  // to_long narrowed to 32 bits
double to_double(const char* token);
// to_double into `value`; false when that is not a finite number ("nan",
// "inf", or beyond the range of double), which no input may hold.
bool to_finite_double(const char* token, double& value);
// The whole text as one number of its kind, white space around it allowed:
// false for text that only begins with a number ("1e", "12.9x"), holds none
// ("zzz", "") or does not fit the type (an integer beyond 32 bits). A real
// may still be NaN or infinite: test that apart.
bool parse_whole_int32(std::string_view text, int32_t& value);
bool parse_whole_double(std::string_view text, double& value);
// The detail line that refuses a value of a file: "  ERROR-DETAIL:<path>,
// line <line>, column <column>: <why> > <token>" (column 0: none named; an
// empty token: no "> <token>"), the token without its line end.
std::string refused_value_detail(const std::string& path, std::size_t line, std::size_t column, std::string_view why,
                                 std::string_view token);
// The same for a value that is not a finite number: why is "not a finite number".
std::string not_finite_detail(const std::string& path, std::size_t line, std::size_t column, std::string_view token);

}  // namespace formats
