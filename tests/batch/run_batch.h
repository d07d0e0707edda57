#pragma once
// Runs the orva-batch executable for tests and captures what it prints.

#include <string>
#include <vector>

namespace orva::test {

struct BatchResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

BatchResult RunBatch(const std::vector<std::string>& args);

}  // namespace orva::test
