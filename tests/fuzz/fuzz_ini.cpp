// Reads arbitrary bytes as an INI file, looks everything up, changes it and writes it out.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/ini_file.h"
#include "common/temp_file.h"

using orva::common::IniFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    IniFile ini;
    ini.Parse(text);
    // Every listed key must be readable (a bounded number: each look-up walks its section).
    size_t checks = 0;
    for (const std::string& s : ini.Sections())
        for (const std::string& k : ini.Keys(s))
            if (++checks < 2000 && !ini.Get(s, k)) std::abort();

    // Writing what was read and reading it again gives the same file.
    std::string once = ini.Serialize();
    IniFile again;
    again.Parse(once);
    if (again.Serialize() != once) std::abort();

    auto sections = ini.Sections();
    if (!sections.empty()) {
        const std::string& s = sections[size % sections.size()];
        auto keys = ini.Keys(s);
        if (ini.Set(s, "Fuzz Key", text.substr(0, 40))) {
            auto back = ini.Get(s, "fuzz key");
            if (!back) std::abort();
        }
        if (!keys.empty()) ini.DeleteKey(s, keys[0]);
        if (size % 3 == 0) ini.DeleteSection(s);
    }
    ini.Set("New", "K", "V");
    if (ini.Get("new", "k") != "V") std::abort();

    // A real save now and then; each one syncs the disk.
    static unsigned runs = 0;
    if (++runs % 64 == 0) {
        if (auto t = orva::common::TempFile::Create("FZ")) {
            if (!ini.Save(t->Path())) std::abort();
            IniFile loaded;
            if (loaded.Load(t->Path()) != IniFile::LoadResult::kOk) std::abort();
            if (loaded.Serialize() != ini.Serialize()) std::abort();
        }
    }
    return 0;
}
