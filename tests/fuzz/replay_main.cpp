// Runs a fuzz target on every file of the folders (or files) named on the command line, each
// whole and cut short at a few lengths, as libFuzzer would replay a corpus. A target that
// aborts, or a sanitizer finding, fails the run; a missing or empty corpus fails it too.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (fs::is_directory(argv[i], ec)) {
            for (const auto& e : fs::directory_iterator(argv[i]))
                if (e.is_regular_file()) files.push_back(fs::absolute(e.path()));
        } else if (fs::is_regular_file(argv[i], ec)) {
            files.push_back(fs::absolute(argv[i]));  // a target may change the working folder
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "no corpus files given\n");
        return 1;
    }
    // As libFuzzer does, even an empty input comes with a valid pointer.
    static const uint8_t none = 0;
    LLVMFuzzerTestOneInput(&none, 0);
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        // The whole file, then cut copies: a reader must take any prefix of a good file.
        for (size_t size : {bytes.size(), bytes.size() / 2, bytes.size() * 9 / 10, size_t(1)}) {
            if (size > bytes.size()) continue;
            std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
            LLVMFuzzerTestOneInput(copy.empty() ? &none : copy.data(), copy.size());
        }
        std::printf("%s\n", file.filename().c_str());
    }
    std::printf("%zu corpus files replayed\n", files.size());
    return 0;
}
