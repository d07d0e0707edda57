/*
 * Sets up GDAL for the code that calls it, and ties what GDAL hands out to objects that give it
 * back: a message handler, a dataset, a file in memory. Building a GdalMessages registers the
 * drivers, then pushes a handler that collects messages until the destructor pops it. Bytes copies
 * a MemoryFile's content out before the destructor unlinks the file.
 */
#include "exchange/gdal_session.h"

#include <atomic>
#include <mutex>

#include "exchange/gdal_api.h"  // last: it renames GDAL's functions

namespace orva::exchange {

void EnsureGdal() {
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
    });
}

void LoadGdal() { (void)Gdal(); }

GdalMessages::GdalMessages() {
    EnsureGdal();
    CPLPushErrorHandlerEx(
        [](CPLErr level, CPLErrorNum code, const char* message) {
            auto* self = static_cast<GdalMessages*>(CPLGetErrorHandlerUserData());
            if (!self) return;
            // One line: OGR's parser points at the place on lines of its own.
            std::string text;
            for (const char* c = message ? message : ""; *c; ++c) {
                const bool blank = *c == '\n' || *c == '\r' || *c == ' ';
                if (!blank) text += *c;
                else if (!text.empty() && text.back() != ' ') text += ' ';
            }
            while (!text.empty() && text.back() == ' ') text.pop_back();
            // A later error replaces an earlier one; warnings past the hundredth are dropped, so
            // the list cannot grow without end.
            if (level >= CE_Failure)
                self->error_ = text;
            else if (level == CE_Warning && self->warnings_.size() < 100)
                self->warnings_.push_back(text);
            (void)code;
        },
        this);
}

// Pops whatever handler is on top, so objects alive together on a thread must be destroyed in the
// reverse order of their making.
GdalMessages::~GdalMessages() { CPLPopErrorHandler(); }

std::string GdalMessages::LastError(const std::string& fallback) const {
    return error_.empty() ? fallback : error_;
}

void GdalMessages::Clear() {
    error_.clear();
    warnings_.clear();
    CPLErrorReset();
}

void DatasetCloser::operator()(void* dataset) const {
    if (dataset) GDALClose(dataset);
}

MemoryFile::MemoryFile(const std::string& extension) {
    static std::atomic<unsigned long long> next{0};
    path_ = "/vsimem/orva_exchange_" + std::to_string(++next) + extension;
}

MemoryFile::~MemoryFile() {
    for (const char* suffix : {"", ".aux.xml", "-journal", "-wal", "-shm"})
        VSIUnlink((path_ + suffix).c_str());
}

std::vector<unsigned char> MemoryFile::Bytes(bool& ok, const std::string& suffix) const {
    vsi_l_offset length = 0;
    // FALSE leaves the buffer with GDAL, so it is copied below and not freed.
    GByte* data = VSIGetMemFileBuffer((path_ + suffix).c_str(), &length, FALSE);
    ok = data != nullptr;
    std::vector<unsigned char> bytes;
    if (data) bytes.assign(data, data + length);
    return bytes;
}

}  // namespace orva::exchange
