// The case builder's run: the fixed order of steps from the XML file to the
// two parameter files, and the small helpers beside it.
#pragma once

#include <cstdio>
#include <string>

#include "OndraXmlParameter.h"
#include "RegionMaps.h"

namespace casegen {

inline constexpr const char* program = "casegen";
inline constexpr const char* version = "1.1.938";

// Runs casegen with its command line; returns the exit status.
int RunCasegen(int argc, char** argv);

void banner(std::FILE* stream);
void usage(std::FILE* stream);
// Creates the directory and its missing parents; true when it exists then.
bool MakeDir(const char* path);
bool IsExistDir(const char* path);

// Writes the grid as a 2D Binary file; a failure ends the run with the code
// and the file's name.
void WriteGrid(Region& grid, const std::string& dir, int code);

// The preview of a grid when its colour table is named (code 8).
void Preview(Region& grid, const std::string& dir, const std::string& colourTable, const std::string& suffix);

// Time steps from the finest region (largest number) outward (code 10).
void ChainTimeSteps(RegionMaps& maps, const OndraXmlParameter& xml);
// Time Step Ratio of every region: its base region's step factor.
void SetStepRatios(RegionMaps& maps);
// Every region's CFL number at the step the solver derives from the ratios
// (code 10).
void CheckSolverSteps(const RegionMaps& maps, const OndraXmlParameter& xml);
// Every region stable at the step the solver derives from the ratios, the
// tide added to its depth: Courant number at most 1 (code 10).
void CheckStability(const RegionMaps& maps, const OndraXmlParameter& xml);
void ReportTimeSteps(const RegionMaps& maps);

// Names in the parameter files must fit the solver's 256 characters (code 6).
void CheckParameterPaths(const RegionMaps& maps, const OndraXmlParameter& xml);
// Writes the IWHConf and CalcParameter files (code 6).
void WriteParameterFiles(const RegionMaps& maps, const OndraXmlParameter& xml);

}  // namespace casegen
