#pragma once
// What every use of GDAL/OGR here starts with: the drivers registered once, and GDAL's own
// messages caught for the one line a failed command prints (GDAL would print them itself).

#include <string>
#include <vector>

#include "exchange/exchange_paths.h"

namespace orva::exchange {

// Registers GDAL's drivers (once for the process; thread-safe).
void EnsureGdal();
// Loads GDAL without registering its drivers (once; thread-safe): a command that needs it only
// after other work runs this on a thread of its own meanwhile, and the tens of milliseconds
// the load takes overlap that work. Throws std::runtime_error when GDAL cannot be loaded.
void LoadGdal();

// While alive, GDAL's warnings and errors on this thread go here instead of standard error.
class GdalMessages {
public:
    GdalMessages();
    ~GdalMessages();
    GdalMessages(const GdalMessages&) = delete;
    GdalMessages& operator=(const GdalMessages&) = delete;

    // The last error's text, or `fallback` when GDAL gave none.
    std::string LastError(const std::string& fallback) const;
    const std::vector<std::string>& Warnings() const { return warnings_; }
    void Clear();

private:
    std::string error_;
    std::vector<std::string> warnings_;
};

// Closes a GDAL dataset (GDALDatasetH) held in a std::unique_ptr<void, DatasetCloser>.
struct DatasetCloser {
    void operator()(void* dataset) const;
};

// A file of GDAL's memory file system, named uniquely in the process and ending in
// `extension` (".tif", ".gpkg"): files are built there and then saved through the program's
// safe save. The file (and its sidecars) go when the object does.
class MemoryFile {
public:
    explicit MemoryFile(const std::string& extension);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    const std::string& Path() const { return path_; }
    // The bytes of the file, or of a sidecar named Path() + suffix; ok false when there is none.
    std::vector<unsigned char> Bytes(bool& ok, const std::string& suffix = {}) const;

private:
    std::string path_;
};

}  // namespace orva::exchange
