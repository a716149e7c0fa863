// A temporary program folder for the oscillator tests: the table files are
// written there, never beside the test executable. Made once per process.
#pragma once
#include <string>

// The POSIX path of the folder that GetAppFolder names during the tests.
const std::string& OscTestFolder();
