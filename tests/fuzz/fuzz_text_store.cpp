// Feeds arbitrary bytes to the delimited-text reader; the first byte picks the options.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

#include "data/data_table.h"
#include "data/text_store.h"

// One scratch file per process goes through two readers with the same options: first a preview
// limited to half the input size, then the whole table. Where the table exposes its text store,
// batched and single reads must agree byte for byte or the run aborts; the cell reads after that
// only have to survive.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string path = "/tmp/fuzz_text_" + std::to_string(::getpid()) + ".txt";
    static const bool cleanup = [] {
        return std::atexit([] { std::remove(path.c_str()); }) == 0;
    }();
    (void)cleanup;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    uint8_t o = data[0];
    orva::data::TextFormat format;
    format.namesFlag = o & 1;
    // The option fields share bits: this one takes all seven upper bits modulo 3. For 43,
    // namesFlag is 1, charSet is 1 + 21 % 3 = 1, the delimiter is a tab and the qualifier an
    // apostrophe.
    format.charSet = 1 + (o >> 1) % 3;
    const int delimiters[] = {',', '\t', ' ', ';'};
    // An option byte of 96 picks the comma both here and as delimiter, so the two can clash.
    const int qualifiers[] = {'"', '\'', 0, ','};
    format.delimiter = delimiters[(o >> 3) & 3];
    format.qualifier = qualifiers[(o >> 5) & 3];
    std::string error;
    // The dialog's preview reads the records that end within the first bytes.
    if (auto p = orva::data::TextStore::OpenFirst(path, format, static_cast<int64_t>(size / 2), &error)) {
        std::string s;
        for (int32_t r = 0; r < std::min<int32_t>(p->recordCount(), 50); ++r)
            for (int c = 0; c < p->fields().count(); ++c) p->GetText(r, c, s);
    }
    auto t = orva::data::DataTable::openFile({path, orva::data::kTextFile, format}, &error);
    if (t && t->plainTextStore()) {
        // Records read in pieces are the records read one by one, and the copy check holds
        // on any of them.
        orva::data::TextStore& store = *t->plainTextStore();
        auto reader = store.Reader();
        orva::data::RecordSpan span;
        // r moves on by the size of each span, so an empty span has to abort or the loop would
        // never end.
        for (int32_t r = 0; reader && r < std::min<int32_t>(store.recordCount(), 2000);) {
            if (!store.ReadRecords(r, 7, 64, span) || span.count() < 1) std::abort();
            for (int32_t k = 0; k < span.count(); ++k) {
                std::string_view one;
                if (!reader->RawRecord(r + k, one) || one != span.text(k)) std::abort();
                // The answer is dropped; the call just has to return for any record.
                orva::data::LineWritesAsItIs(one, store.fields().count(), store.delimiterByte(),
                                             store.qualifierByte());
            }
            r += span.count();
        }
    }
    if (t) {
        std::string s;
        double v;
        int32_t n = std::min<int32_t>(t->recordCount(), 2000);
        for (int32_t r = 0; r < n; ++r)
            for (int c = t->fieldCount() - 1; c >= 0; --c) {  // backwards: extraction restarts
                t->getText(r, c, s);
                t->getNumber(r, c, v);
            }
    }
    return 0;
}
