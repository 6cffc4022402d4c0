// seriestext: Time Series BINARY file of station series -> text table with
// one row per output time and one column per station.
//
// Input (little-endian): int32 station count S, int32 time count T, S names
// of 32 bytes, T float32 times, for the total-depth kind "D" S float64
// initial depths, then T groups of S float32 values.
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

using File = formats::FilePtr;

template <class T>
bool read_value(std::FILE* f, T& v) {
    return std::fread(&v, sizeof v, 1, f) == 1;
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

// True when the file holds exactly the bytes that S and T announce.
bool size_matches(std::FILE* f, int32_t stations, int32_t times, bool depth_kind) {
    if (stations < 0 || times < 0) return false;
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f);
    if (std::fseek(f, here, SEEK_SET) != 0) return false;
    const __int128 s = stations, t = times;
    const __int128 expected = 8 + kNameBytes * s + 4 * t + (depth_kind ? 8 * s : 0) + 4 * t * s;
    return size == expected;
}

// Writes the table; `time` holds room for the T output times.
void convert(std::FILE* in, std::FILE* out, int32_t stations, std::vector<float>& time, bool depth_kind) {
    std::fputs("time[sec]", out);
    char field[kNameBytes];
    for (int32_t s = 0; s < stations; ++s) {
        if (std::fread(field, 1, kNameBytes, in) != kNameBytes) throw 1;
        const std::string_view name = station_name(field);
        std::fputc(' ', out);
        std::fwrite(name.data(), 1, name.size(), out);
    }
    std::fputc('\n', out);

    if (std::fread(time.data(), sizeof(float), time.size(), in) != time.size()) throw 1;

    if (depth_kind) {
        std::fputs("Offset", out);
        for (int32_t s = 0; s < stations; ++s) {
            double offset = 0.0;
            if (!read_value(in, offset)) throw 1;
            std::fprintf(out, " %.6e", offset);
        }
        std::fputc('\n', out);
    }

    for (float t : time) {
        std::fprintf(out, "%.5f", static_cast<double>(t));
        for (int32_t s = 0; s < stations; ++s) {
            float v = 0.0f;
            if (!read_value(in, v)) throw 1;
            std::fprintf(out, " %.4e", static_cast<double>(v));
        }
        std::fputc('\n', out);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view type = argc == 4 ? argv[1] : "";
    if (type != "Z" && type != "D" && type != "M" && type != "N") {
        usage(stdout);
        return 0;
    }
    const bool depth_kind = type == "D";
    try {
        File in = formats::open_file(argv[2], "rb");
        if (!in) throw 1;
        // The counts are checked against the file's size before any output exists.
        int32_t stations = 0, times = 0;
        if (!read_value(in.get(), stations) || !read_value(in.get(), times)) throw 1;
        if (!size_matches(in.get(), stations, times, depth_kind)) throw 1;
        // The one buffer of the run, taken before the output exists.
        std::vector<float> time(static_cast<std::size_t>(times));

        File out = formats::open_file(argv[3], "w");
        if (!out) throw 2;
        try {
            convert(in.get(), out.get(), stations, time, depth_kind);
        } catch (int) {
            // A table cut short must not pass for a whole one.
            out.reset();
            std::remove(argv[3]);
            throw;
        }
        if (!formats::close_file(out)) throw 2;
    } catch (int code) {
        return tools::report_error_code(code, kCodes);
    } catch (const std::bad_alloc&) {
        // Memory ran out outside the readers' own checks: the input cannot be used.
        return tools::report_error_code(1, kCodes);
    }
    std::printf("<<<< Write Complete : %s\n", argv[3]);
    return 0;
}
