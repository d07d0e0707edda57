// orva-batch project: the first line gives the set-up's words (the geometry and its options),
// the rest is the --points file, read forward and, when the first byte is odd, inverse; the
// set-up is also written with --record. Any bytes must answer line by line or be refused;
// a record written must read back as a projection.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "batch_fuzz.h"
#include "projection/projection.h"

using namespace orva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t end = input.find('\n');
    const std::string_view setup = input.substr(0, end);
    if (fuzz::NamesAPath(setup)) return 0;
    fuzz::WriteFile("points.txt", end == std::string_view::npos ? "" : input.substr(end + 1));
    std::vector<std::string> words = fuzz::Words(setup);
    if (words.size() > 32) return 0;
    for (const char* w : {"--points", "points.txt"}) words.emplace_back(w);
    if (data[0] & 1) words.emplace_back("--inverse");
    for (const char* w : {"--record", "record.bin"}) words.emplace_back(w);
    if (fuzz::RunCommand("project", words) == batch::kExitOk) {
        std::ifstream in(fuzz::BatchFolder() / "record.bin", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        if (bytes.size() != geo::kProjectionRecordSize || !geo::ProjectionRead(bytes)) std::abort();
    }
    fuzz::EmptyFolder({});
    return 0;
}
