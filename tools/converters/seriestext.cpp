// seriestext: Time Series BINARY file of station series -> text table with
// one row per output time and one column per station.
//
// Input (little-endian): int32 station count S, int32 time count T, S names
// of 32 bytes, T float32 times, for the total-depth kind "D" S float64
// initial depths, then T groups of S float32 values.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "codes.h"
#include "error_report.h"
#include "file.h"

namespace {

void usage(std::FILE* out) {
    std::fputs(
        "\n"
        "SYNOPSIS\n"
        "    Usage: seriestext <DATA Type> <INPUT Time Series BINARY filename> "
        "<OUTPUT Time Series ASCII filename> \n"
        "           <DATA Type>: 'Z', 'D', 'M', 'N' \n"
        "\n"
        "DESCRIPTION\n"
        "    seriestext converts Time Series BINARY file to ASCII file. \n"
        "\n"
        "EXAMPLES\n"
        "    $./seriestext Z ./Dump1dUni_Z.bin ./Dump1dUni_Z.dat \n"
        "\n",
        out);
}

constexpr tools::CodeMessage kCodes[] = {
    {1, converters::kInputOpenError},
    {2, converters::kOutputOpenError},
};

constexpr std::size_t kNameBytes = 32;

// A failure of the run: its error code and the cause shown under the code's line.
struct Failure {
    int code;
    std::string cause;
};

[[noreturn]] void input_failed(std::FILE* in) {
    if (std::ferror(in)) throw Failure{1, "read error: " + formats::error_text(errno)};
    throw Failure{1, "the input ended before the values its counts announce"};
}

template <class T>
void read_value(std::FILE* f, T& v) {
    if (std::fread(&v, sizeof v, 1, f) != 1) input_failed(f);
}

// The name up to its first NUL, without blanks, tabs, vertical tabs, carriage
// returns and line feeds at either end; a name of nothing else stays as it is.
std::string_view station_name(const char (&field)[kNameBytes]) {
    std::string_view name(field, strnlen(field, kNameBytes));
    constexpr std::string_view space = " \t\v\r\n";
    const auto first = name.find_first_not_of(space);
    if (first == std::string_view::npos) return name;
    return name.substr(first, name.find_last_not_of(space) - first + 1);
}

// Refuses a file that does not hold exactly the bytes that S and T announce.
void check_size(std::FILE* f, int32_t stations, int32_t times, bool depth_kind) {
    if (stations < 0 || times < 0)
        throw Failure{1, "the counts are negative: " + std::to_string(stations) + " stations, " +
                             std::to_string(times) + " times"};
    const long long size = formats::file_size(f);
    const __int128 s = stations, t = times;
    const __int128 expected = 8 + kNameBytes * s + 4 * t + (depth_kind ? 8 * s : 0) + 4 * t * s;
    if (size != expected) {
        std::string bytes;
        for (unsigned __int128 v = static_cast<unsigned __int128>(expected); bytes.empty() || v > 0; v /= 10)
            bytes.insert(bytes.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        throw Failure{1, "the file holds " + std::to_string(size) + " bytes, its counts of " +
                             std::to_string(stations) + " stations and " + std::to_string(times) + " times announce " +
                             bytes};
    }
}

// Writes the table; `time` holds room for the T output times.
void convert(std::FILE* in, std::FILE* out, int32_t stations, std::vector<float>& time, bool depth_kind) {
    std::fputs("time[sec]", out);
    char field[kNameBytes];
    for (int32_t s = 0; s < stations; ++s) {
        if (std::fread(field, 1, kNameBytes, in) != kNameBytes) input_failed(in);
        const std::string_view name = station_name(field);
        std::fputc(' ', out);
        std::fwrite(name.data(), 1, name.size(), out);
    }
    std::fputc('\n', out);

    if (std::fread(time.data(), sizeof(float), time.size(), in) != time.size()) input_failed(in);

    if (depth_kind) {
        std::fputs("Offset", out);
        for (int32_t s = 0; s < stations; ++s) {
            double offset = 0.0;
            read_value(in, offset);
            std::fprintf(out, " %.6e", offset);
        }
        std::fputc('\n', out);
    }

    for (float t : time) {
        std::fprintf(out, "%.5f", static_cast<double>(t));
        for (int32_t s = 0; s < stations; ++s) {
            float v = 0.0f;
            read_value(in, v);
            std::fprintf(out, " %.4e", static_cast<double>(v));
        }
        std::fputc('\n', out);
    }
}

}  // namespace

int main(int argc, char** argv) {
    formats::ignore_file_size_signal();
    const std::string_view type = argc == 4 ? argv[1] : "";
    if (type != "Z" && type != "D" && type != "M" && type != "N") {
        usage(stdout);
        return 0;
    }
    const bool depth_kind = type == "D";
    try {
        // A regular file only: its size is checked against the counts before
        // the buffer they announce is taken.
        std::string why;
        formats::FilePtr in = formats::open_input(argv[2], why);
        if (!in) throw Failure{1, why};
        // The counts are checked against the file's size before any output exists.
        int32_t stations = 0, times = 0;
        read_value(in.get(), stations);
        read_value(in.get(), times);
        check_size(in.get(), stations, times, depth_kind);
        // The one buffer of the run, taken before the output exists.
        std::vector<float> time;
        try {
            time.resize(static_cast<std::size_t>(times));
        } catch (const std::bad_alloc&) {
            throw Failure{1, "not enough memory for the " + std::to_string(times) + " output times"};
        }

        // The table replaces a file of its name only once it is whole: a
        // table cut short by the input or the disk never passes for one.
        formats::ReplacingFile out;
        if (!out.open(argv[3])) throw Failure{2, out.cause()};
        convert(in.get(), out.get(), stations, time, depth_kind);
        if (!out.commit()) throw Failure{2, out.cause()};
    } catch (const Failure& f) {
        return tools::report_error_code(f.code, kCodes, tools::cause_detail(f.cause));
    } catch (const std::bad_alloc&) {
        // Memory ran out outside the readers' own checks: the input cannot be used.
        return tools::report_error_code(1, kCodes);
    }
    std::printf("<<<< Write Complete : %s\n", argv[3]);
    return 0;
}
