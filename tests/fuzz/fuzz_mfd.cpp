// Feeds arbitrary bytes to the MFD reader as a file, then reads every cell it admits to.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "data/data_table.h"

// Each run overwrites one scratch file per process, removed at exit, and opens it as a table. A
// refused file ends the run; an admitted one is read first and edited afterwards, so the edits act
// on records already read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_mfd_" + std::to_string(::getpid()) + ".mfd";
    static const bool cleanup = [] {
        return std::atexit([] { std::remove(path.c_str()); }) == 0;
    }();
    (void)cleanup;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::string error;
    auto t = orva::data::DataTable::openFile({path, orva::data::kMfdFile, {}}, &error);
    if (t) {
        std::string s;
        double v;
        int32_t n = std::min<int32_t>(t->recordCount(), 2000);
        for (int32_t r = 0; r < n; ++r)
            for (int c = 0; c < t->fieldCount(); ++c) {
                t->getText(r, c, s);
                t->getNumber(r, c, v);
            }
        // With one record n / 2 is 0, so the edit and the deletion both start at record 0.
        if (n > 0) {
            t->setText(n / 2, 0, "edited");
            t->deleteRecords(0, 1);
            t->getText(0, 0, s);
        }
    }
    return 0;
}
