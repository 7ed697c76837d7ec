// In-process harness: runs library code with ende's exit turned into an exception.
#pragma once

#include <string>

namespace klasdump::harness {

// Thrown where the program would exit.
struct Stop {
    int location;  // the place that ended the run
    int status;
};

// Sets every global of the lister back to its start value: no input, no listing.
void clear();

// As clear, then the listing on a fresh temporary file.
void reset();

// Everything written to the listing since reset.
std::string listing();

// text as the build's target writes it: on the DOS target every newline as CR LF.
std::string as_written(std::string text);

// Makes bytes the input stream.
void feed(const std::string& bytes);

}  // namespace klasdump::harness
