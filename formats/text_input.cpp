/*
 * Reads text line by line. A LineReader takes the file in blocks through its buffer and hands out
 * lines in pieces of at most limit_ characters, refusing any line longer than kMaxLineLength;
 * next_data passes over comment lines. split_tokens cuts a line in place into NUL-ended tokens
 * that point into it. The to_ functions read numbers without checks, the parse_whole_ ones refuse
 * trailing text, and the detail functions build error messages.
 */
#include "text_input.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace formats {

LineReader::LineReader(std::size_t buffer_len, Pipes pipes)
    : limit_(buffer_len > 1 ? buffer_len - 1 : 1), pipes_(pipes) {}

bool LineReader::open(const std::string& path) {
    pieces_ = 0;
    lines_ = 0;
    line_chars_ = 0;
    at_line_start_ = true;
    failed_ = false;
    pos_ = end_ = 0;
    file_ = open_input(path, cause_, pipes_);
    // The buffer is sized once and kept across opens.
    if (file_ && buffer_.empty()) buffer_.resize(kReadBlock);
    return file_ != nullptr;
}

void LineReader::close() { file_.reset(); }

bool LineReader::fail(std::string cause) {
    failed_ = true;
    cause_ = std::move(cause);
    // Closing the file makes every later next() return false at once.
    file_.reset();
    return false;
}

bool LineReader::fill() {
    pos_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
    if (end_ > 0) return true;
    // fread gives 0 both at the end and on an error; ferror tells them apart. At a line start the
    // failed read belongs to the next line, hence the + 1.
    if (std::ferror(file_.get()))
        fail("read error at line " + std::to_string(lines_ + (at_line_start_ ? 1 : 0)) + ": " + error_text(errno));
    return false;
}

bool LineReader::next(std::string& line) {
    line.clear();
    if (!file_) return false;
    // The loop ends when the piece is full, when a line feed is taken or when the input ends.
    while (line.size() < limit_) {
        if (pos_ == end_ && !fill()) break;
        const char* from = buffer_.data() + pos_;
        // Scans no further than would fill the piece.
        const std::size_t scan = std::min(end_ - pos_, limit_ - line.size());
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', scan));
        const std::size_t take = lf ? static_cast<std::size_t>(lf - from) + 1 : scan;
        // A line is counted once, at its first piece.
        if (at_line_start_) ++lines_;
        at_line_start_ = false;
        // line_chars_ counts the whole line across its pieces, line feed excluded, so the limit
        // applies to the line and not to the piece.
        line_chars_ += lf ? take - 1 : take;
        if (line_chars_ > kMaxLineLength) {
            line.clear();
            return fail(over_long_line(lines_));
        }
        line.append(from, take);
        pos_ += take;
        if (lf) {
            line_chars_ = 0;
            at_line_start_ = true;
            break;
        }
    }
    // A read error drops the partial piece.
    if (failed_) {
        line.clear();
        return false;
    }
    // Every piece taken holds at least one character, so an empty line here means the end of
    // input.
    if (line.empty()) return false;
    ++pieces_;
    return true;
}

bool LineReader::next_data(std::string& line) {
    while (next(line))
        if (!is_comment(line)) return true;
    return false;
}

void split_tokens(std::string& line, std::vector<const char*>& tokens) {
    tokens.clear();
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= n) break;
        // Tokens point into line and stay valid only while it is unchanged and alive.
        tokens.push_back(line.data() + i);
        while (i < n && line[i] != ' ' && line[i] != '\t') ++i;
        // Only blanks and tabs split, so the last token keeps the line end ("3.5\n").
        if (i < n) line[i++] = '\0';
    }
}

void blank_before_minus(std::string& line) {
    std::size_t minus = 0;
    // Counting first lets the output be reserved once: "12.5-3.0" becomes "12.5 -3.0".
    for (char c : line) minus += (c == '-');
    if (minus == 0) return;
    std::string out;
    out.reserve(line.size() + minus);
    for (char c : line) {
        if (c == '-') out.push_back(' ');
        out.push_back(c);
    }
    line.swap(out);
}

// Text with no number reads as 0.
long to_long(const char* token) { return std::strtol(token, nullptr, 10); }

int32_t to_int32(const char* token) { return static_cast<int32_t>(to_long(token)); }

// strtod also reads spellings of NaN and infinity; to_finite_double refuses them.
double to_double(const char* token) { return std::strtod(token, nullptr); }

std::string refused_value_detail(const std::string& path, std::size_t line, std::size_t column, std::string_view why,
                                 std::string_view token) {
    std::string at = "  ERROR-DETAIL:" + path + ", line " + std::to_string(line);
    // Column 0 leaves the column out.
    if (column > 0) at += ", column " + std::to_string(column);
    at += ": " + std::string(why);
    while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.remove_suffix(1);
    return token.empty() ? at : at + " > " + std::string(token);
}

std::string not_finite_detail(const std::string& path, std::size_t line, std::size_t column, std::string_view token) {
    return refused_value_detail(path, line, column, "not a finite number", token);
}

bool to_finite_double(const char* token, double& value) {
    value = to_double(token);
    return std::isfinite(value);
}

namespace {

// The blanks accepted after a number include the line-end characters.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// True when nothing but white space follows `end` in its string.
bool only_blanks_after(const char* end) {
    while (*end != '\0' && is_blank(*end)) ++end;
    return *end == '\0';
}

}  // namespace

bool parse_whole_int32(std::string_view text, int32_t& value) {
    const std::string s(text);
    const char* begin = s.c_str();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    // Refused when there are no digits, the value is beyond long long, non-blank text follows, or
    // the text holds a NUL that would have stopped strtoll early: "12 " is accepted, "12x"
    // refused.
    if (end == begin || errno == ERANGE || !only_blanks_after(end) || s.find('\0') != std::string::npos) return false;
    // "3000000000" reads as a long long but is refused here.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool parse_whole_double(std::string_view text, double& value) {
    const std::string s(text);
    const char* begin = s.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // The same rules as parse_whole_int32 apart from the range check; spellings of NaN and
    // infinity are accepted.
    if (end == begin || !only_blanks_after(end) || s.find('\0') != std::string::npos) return false;
    value = v;
    return true;
}

}  // namespace formats
