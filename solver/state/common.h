// Run settings read from the CalcParameter file.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace surge {

// One output of the run: on/off, first time and interval (and both in steps).
struct dump_setting {
    dump_setting(const char* n = "") : name(n) {}
    std::string name;
    int flag = 1;
    float start = 0.0f;
    int startstep = 0;
    float interval = 0.0f;
    int intervalstep = 0;
};

// One threshold list (thresholds in cm).
struct arrival_setting {
    arrival_setting(const char* n = "") : name(n) {}
    std::string name;
    int flag = 1;
    std::string file;  // the threshold file named by the arrival line
    int nthr = 0;
    std::vector<float> thr;  // nthr values
};

// Indices (1-based) of the outputs and threshold lists.
inline constexpr int id_dump1d_z = 1, id_dump1d_d = 2, id_dump1d_mn = 3, id_dump2d_z = 4, id_dump2d_mn = 5,
                     id_dumpch = 6, id_dumpcrh = 7, id_dumpli = 8;
inline constexpr int id_arrtch = 1, id_arrtcrh = 2, id_arrtli = 3;

inline constexpr int kMaxStations = 9999;
inline constexpr int kMaxThresholds = 9999;
inline constexpr int kMaxWindows = 9999;
inline constexpr int kMaxExtractPoints = 99999;
inline constexpr int kMaxName = 256;  // file names and project name
inline constexpr int kMaxStationName = 32;

struct Common {
    std::string project;  // every output lies under project + "/OUTPUT/"
    float tidewl = 0.0f;  // tide level, m
    int upztype = 1;      // 0: time windows applied at once; 1: spread over the rise time
    float loading_coef = 0.0f;
    int is_valid_sponge = 0;
    float flow_lim = 0.0f;
    float froude_lim = 0.0f;
    int calctrl = 0;
    int dumpctrl = 0;
    float ctrlzth = 0.0f;
    int monolithic = 1;

    // Dispersive solve: tolerance (absolute and relative), iteration limit
    // and least still-water depth of a cell in the system. No input sets
    // them, so a run solves with all three at 0; tests set them here.
    double conv_val = 0.0;
    int max_iter = 0;
    float min_depth = 0.0f;

    // Stations of the 1D station file (region cells, names, region numbers).
    int nuog = 0;
    std::vector<int> uogi, uogj, uogrn;
    std::vector<std::string> uogid;

    std::array<dump_setting, 8> dumps{
        "Dump1d_Z",      "Dump1d_D", "Dump1d_MN", "Dump2d_Z", "Dump2d_MN", "CoastalHeight", "CoastalRelativeHeight",
        "LandInundation"};
    std::array<arrival_setting, 3> arrivals{"CoastalHeight", "CoastalRelativeHeight", "LandInundation"};

    dump_setting& dump(int id) { return dumps[static_cast<size_t>(id - 1)]; }
    const dump_setting& dump(int id) const { return dumps[static_cast<size_t>(id - 1)]; }
    arrival_setting& arrival(int id) { return arrivals[static_cast<size_t>(id - 1)]; }
    const arrival_setting& arrival(int id) const { return arrivals[static_cast<size_t>(id - 1)]; }
};

}  // namespace surge
