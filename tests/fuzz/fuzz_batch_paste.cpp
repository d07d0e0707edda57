// orva-batch paste --text: any bytes as the text file, pasted into a small table at a cell the
// first byte chooses (and, when its top bit is set, into a clipboard-sized range). The paste
// must be written or refused with a reason; a table it writes must read back with at least
// the records it had.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "batch_fuzz.h"
#include "data/data_table.h"

using namespace orva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const bool made = [] {
        fuzz::WriteFile("in.csv", "n,t,x\n1,a,2.5\n2,\"b,c\",3\n");
        return true;
    }();
    (void)made;
    fuzz::WriteFile("text.txt", std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    const int record = 1 + (data[0] & 3), field = 1 + ((data[0] >> 2) % 3);
    std::vector<std::string> words = {"in.csv", "out.csv", "--at",
                                      std::to_string(record) + "," + std::to_string(field),
                                      "--text", "text.txt"};
    if (data[0] & 0x80) {
        for (const char* w : {"--range", "clipboard", "--size"}) words.emplace_back(w);
        words.push_back(std::to_string(1 + ((data[0] >> 4) & 3)) + ",2");
    }
    if (data[0] & 0x40) words.emplace_back("--exact");
    if (fuzz::RunCommand("paste", words) == batch::kExitOk) {
        data::FileSpec where;
        where.path = (fuzz::BatchFolder() / "out.csv").string();
        where.kind = data::kTextFile;
        where.format = {1, data::kCharSetAnsi, ',', '"'};
        auto table = data::DataTable::openFile(where);
        if (!table || table->recordCount() < 2) std::abort();
    }
    fuzz::EmptyFolder({"in.csv"});
    return 0;
}
