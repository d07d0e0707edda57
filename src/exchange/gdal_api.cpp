// The names stand for the functions themselves here.
#define ORVA_GDAL_TABLE_ITSELF
#include "exchange/gdal_api.h"

namespace orva::exchange {
namespace {

GdalApi Load() {
    const char* libraryName = ORVA_GDAL_LIBRARY;
    void* library = common::OpenSharedLibrary(libraryName);
    GdalApi table;
    ORVA_GDAL_FUNCTIONS(ORVA_LIBRARY_FIND)
    return table;
}

}  // namespace

const GdalApi& Gdal() {
    static const GdalApi api = Load();
    return api;
}

}  // namespace orva::exchange
