// The Delimited Text dialog's preview: the first bytes of a file of any content read as the
// dialog reads them. The first byte chooses the format (delimiter, qualifier, character set,
// names line) and how many bytes the preview takes; the rest is the file. What the preview
// admits must be a sound table whose every cell reads, and never more records than the whole
// file has.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "data/text_store.h"

using namespace orva::data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string path = "/tmp/fuzz_preview_" + std::to_string(::getpid()) + ".csv";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    const uint8_t choice = data[0];
    static const int kDelimiters[] = {',', ';', '\t', '|'};
    TextFormat format;
    format.namesFlag = choice & 1;
    format.charSet = 1 + (choice >> 1) % 3;  // ANSI, PC-8, UTF-8
    format.delimiter = kDelimiters[(choice >> 3) & 3];
    format.qualifier = (choice & 0x20) ? 0 : '"';
    const int64_t bytes = (choice & 0x40) ? 64 : (choice & 0x80) ? 4096 : 1 << 20;
    std::string error;
    auto preview = TextStore::OpenFirst(path, format, bytes, &error);
    auto whole = TextStore::Open(path, format, &error);
    ::unlink(path.c_str());
    if (!preview) return 0;
    if (preview->fields().count() < 1 || preview->fields().count() > kMaxFields) std::abort();
    if (whole && preview->recordCount() > whole->recordCount()) std::abort();
    std::string text;
    for (int32_t r = 0; r < preview->recordCount() && r < 64; ++r)
        for (int c = 0; c < preview->fields().count(); ++c)
            if (!preview->GetText(r, c, text)) std::abort();
    // Every name change names a field the preview has.
    for (const auto& change : preview->nameChanges())
        if (change.field < 0 || change.field >= preview->fields().count()) std::abort();
    return 0;
}
