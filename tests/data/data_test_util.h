/*
 * Provides scratch folders and assembles binary file images as strings. The number writers put the
 * low byte first on any machine, and the float writers pass their bit patterns through the same
 * code. An image is built from the inside out, because a chunk and the file header take their
 * sizes from data that is already complete.
 */
#pragma once
// Helpers of the data tests: a private folder per test, whole-file reads and writes, and a
// builder of MFD files byte by byte (for files other programs might write).

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace orva::data::test {

// The folder goes away with the object, so declare it before any table that uses a file in it.
class TempDir {
public:
    TempDir() {
        static int n = 0;
        // The process id separates test programs running side by side, and the counter separates
        // folders within one program.
        path_ = std::filesystem::temp_directory_path() /
                ("orva-data-test-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The error code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    std::vector<std::string> Files() const {
        std::vector<std::string> v;
        for (auto& e : std::filesystem::directory_iterator(path_))
            v.push_back(e.path().filename().string());
        return v;
    }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes can be read back at
    // once.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string U16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
inline std::string U32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}
inline std::string I16(int v) {
    // For example -32767 becomes 0x8001 and is written as 01 80.
    return U16(static_cast<unsigned>(v) & 0xFFFF);
}
inline std::string I32(int32_t v) {
    return U32(static_cast<uint32_t>(v));
}
inline std::string F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return U32(u);
}
inline std::string F64(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return U32(static_cast<uint32_t>(u)) + U32(static_cast<uint32_t>(u >> 32));
}
inline std::string Chunk(const std::string& id, const std::string& data) {
    // The size covers the data alone, without the id or the size itself.
    return id + U32(static_cast<uint32_t>(data.size())) + data;
}
// One 30-byte field record: the name and tag are cut or padded to their slots.
inline std::string FieldRecord(std::string name, std::string tag, unsigned type) {
    name.resize(12, '\0');
    tag.resize(16, '\0');
    return name + tag + U16(type);
}
inline std::string MfdFile(const std::string& chunks) {
    return "MFD " + U32(static_cast<uint32_t>(chunks.size())) + chunks;
}

}  // namespace orva::data::test
