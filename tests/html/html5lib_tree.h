// The html5lib conformance runner's shared record and its tree-construction (.dat) handler.
#pragma once
#include <cstdint>
#include <set>
#include <string>

struct SuiteRun {
    uint64_t passed = 0;
    uint64_t failed = 0;  // failures not listed as deviations
    uint64_t deviating = 0;  // failures listed as deviations
    std::set<std::string> deviations;  // case ids
    std::set<std::string> seen_deviations;  // listed ids that did fail
    bool verbose = false;
};

// Runs every case of one tree-construction file, adding to the counts and printing the file's
// line. Answers false when the file was skipped (its cases are then not counted).
bool run_dat_file(const std::string& path, SuiteRun& run);
