#pragma once
// Files for the core tests: a folder of the test's own under the temporary folder (removed at
// the end), and a whole file read or written in one call.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/temp_file.h"

namespace orva::test {

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct TempDir {
    std::string path;
    explicit TempDir(const char* prefix = "TST") {
        auto t = common::TempFile::Create(prefix);
        path = t->Path() + ".d";
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

}  // namespace orva::test
