/*
 * Turns a map into georeferenced output in two forms: a GeoTIFF that GDAL builds in memory, and a
 * world file with a .prj text to lie beside a picture. Where the map has a projection, both start
 * from GeoreferenceOf; its PROJ definition becomes WKT through WktOf, except that the .prj takes
 * the text the georeference already carries if there is one. Finished bytes reach the disk through
 * SaveBytes, so GDAL itself does not write to the target path.
 */
#include "exchange/map_geotiff.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "common/progress.h"
#include "common/safe_save.h"
#include "exchange/gdal_session.h"
#include "exchange/map_georeference.h"
#include "exchange/gdal_api.h"  // last: it renames GDAL's functions

namespace orva::exchange {
namespace {

// A dot counts only after the last slash: "maps.d/plain" comes back whole, "maps.d/a.png" as
// "maps.d/a".
std::string WithoutExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

// A short write returns before Commit, so incomplete data is not put in the target's place.
bool SaveBytes(const std::string& target, const void* data, size_t size, std::string& why) {
    auto save = common::SafeSave::Begin(target, "DS", &why);
    if (!save) return false;
    if (save->File().Write(data, size) != int64_t(size)) {
        why = "cannot write " + target;
        return false;
    }
    return save->Commit(&why);
}

}  // namespace

// The name is built from the extension's first and last letters, so "map.tiff" gives "map.tfw".
// Without an extension, or with a dot at the very end, ".wld" is appended to the whole name: "map"
// gives "map.wld".
std::string WorldFilePath(const std::string& picturePath) {
    const size_t dot = picturePath.rfind('.');
    const size_t slash = picturePath.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 >= picturePath.size())
        return picturePath + ".wld";
    // The test above leaves at least one character after the dot, which front() and back() need.
    // The last letter alone decides the case of the added w: "map.Png" gives "map.Pgw".
    const std::string ext = picturePath.substr(dot + 1);
    // "MAP.PNG" gives "MAP.PGW": the letters in the picture's case.
    const bool upper = ext.back() >= 'A' && ext.back() <= 'Z';
    return picturePath.substr(0, dot + 1) + ext.front() + ext.back() + (upper ? "W" : "w");
}

std::string PrjFilePath(const std::string& picturePath) { return WithoutExtension(picturePath) + ".prj"; }

namespace {

// Whether a coordinate system's text reads back as one PROJ can compute with: the ESRI form of
// a method ESRI has no name for comes out under a made-up one ("PROJ_pconic") that does not.
bool ReadsBack(const std::string& wkt) {
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    char* proj = nullptr;
    // Parsing alone is not enough: the system must also export to a PROJ string that is not empty.
    const bool ok = OSRSetFromUserInput(srs, wkt.c_str()) == OGRERR_NONE &&
                    OSRExportToProj4(srs, &proj) == OGRERR_NONE && proj && *proj;
    CPLFree(proj);
    OSRDestroySpatialReference(srs);
    return ok;
}

}  // namespace

std::string WktOf(const std::string& proj, bool esri) {
    EnsureGdal();
    GdalMessages quiet;  // the ESRI form's refusals are expected
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    std::string out;
    // A definition PROJ refuses leaves `out` empty, which the callers treat as having no
    // coordinate system.
    if (OSRSetFromUserInput(srs, proj.c_str()) == OGRERR_NONE) {
        const char* wkt1[] = {"FORMAT=WKT1_ESRI", nullptr};
        const char* gdal[] = {"FORMAT=WKT1_GDAL", nullptr};
        char* text = nullptr;
        // The conics have no ESRI names: GDAL's own WKT (with the PROJ definition) then.
        if (esri && OSRExportToWktEx(srs, &text, wkt1) == OGRERR_NONE && text && *text && ReadsBack(text)) {
            out = text;
        } else {
            // The first export may have produced text that ReadsBack then turned down; it is freed
            // here before the second export overwrites the pointer.
            CPLFree(text);
            text = nullptr;
            if (OSRExportToWktEx(srs, &text, gdal) == OGRERR_NONE && text) out = text;
        }
        CPLFree(text);
    }
    OSRDestroySpatialReference(srs);
    return out;
}

bool WriteGeoTiff(const map::MapImage& image, const std::string& path, std::string& why,
                  common::Progress* progress) {
    GdalMessages messages;
    const MemoryFile memory(".tif");
    // Declared outside the block below, so the memory file outlives the dataset written into it.
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    if (!driver) {
        why = "GDAL has no GeoTIFF driver";
        return false;
    }
    const int w = image.Width(), h = image.Height();
    {
        char** options = nullptr;
        options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
        options = CSLSetNameValue(options, "TILED", "NO");
        std::unique_ptr<void, DatasetCloser> ds(GDALCreate(driver, memory.Path().c_str(), w, h, 1, GDT_Byte, options));
        CSLDestroy(options);
        if (!ds) {
            why = path + ": " + messages.LastError("GDAL cannot make the GeoTIFF");
            return false;
        }
        if (const geo::MapProjection* projection = image.GetProjection()) {
            auto g = GeoreferenceOf(*projection);
            // GDAL's own WKT is asked for here, not ESRI's form. The text is empty whenever `g`
            // is, so the test below covers an invalid record and a refused definition alike.
            const std::string wkt = g ? WktOf(g->proj, false) : std::string();
            if (!g || wkt.empty()) {
                why = path + ": " + messages.LastError("the map's projection has no coordinate system");
                return false;
            }
            GDALSetGeoTransform(ds.get(), g->geotransform.data());
            GDALSetProjection(ds.get(), wkt.c_str());
        }
        GDALRasterBandH band = GDALGetRasterBand(ds.get(), 1);
        GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
        char** names = nullptr;
        const map::DocPalette& palette = image.Palette();
        for (int i = 0; i < map::kPaletteSize; ++i) {
            const uint32_t c = palette.GetColour(i);
            // Red sits in the lowest byte: 0x00FF8040 gives red 64, green 128, blue 255. The top
            // byte is ignored and the entry is opaque.
            GDALColorEntry e{short(c & 0xFF), short((c >> 8) & 0xFF), short((c >> 16) & 0xFF), 255};
            GDALSetColorEntry(table, i, &e);
            const std::string* name = palette.GetName(i);
            // An unnamed colour still adds an empty string, since a category name belongs to a
            // pixel value by its place in the list.
            names = CSLAddString(names, name ? name->c_str() : "");
        }
        GDALSetRasterColorTable(band, table);
        // The band keeps its own copy of the table, and of the names below, so both are released
        // at once.
        GDALDestroyColorTable(table);
        GDALSetRasterCategoryNames(band, names);
        CSLDestroy(names);
        GDALSetRasterColorInterpretation(band, GCI_PaletteIndex);

        common::Progress& report = common::OrNull(progress);
        report.restart(h);
        const QImage& plane = image.Image();
        constexpr int kRows = 256;
        for (int y = 0; y < h; y += kRows) {
            // The last strip takes what is left: a height of 600 is written as 256, 256 and 88
            // rows.
            const int rows = std::min(kRows, h - y);
            // The plane's rows are top-down like GDAL's, a stride apart.
            if (GDALRasterIO(band, GF_Write, 0, y, w, rows, const_cast<uchar*>(plane.constScanLine(y)), w, rows,
                             GDT_Byte, 1, plane.bytesPerLine()) != CE_None) {
                why = path + ": " + messages.LastError("GDAL cannot write the pixels");
                return false;
            }
            // A cancel returns before anything is saved, so an existing file at `path` stays as it
            // was.
            if (!report.step(y + rows)) {
                why = "cancelled";
                return false;
            }
        }
    }
    // GDAL completes the file when the dataset closes at the end of the block above, so the bytes
    // can be read only from here on. A missing sidecar is no error; a missing or empty picture is.
    bool ok = false, auxOk = false;
    const std::vector<unsigned char> tif = memory.Bytes(ok);
    const std::vector<unsigned char> aux = memory.Bytes(auxOk, ".aux.xml");
    if (!ok || tif.empty()) {
        why = path + ": " + messages.LastError("GDAL wrote no GeoTIFF");
        return false;
    }
    if (!SaveBytes(path, tif.data(), tif.size(), why)) return false;
    const std::string auxPath = path + ".aux.xml";
    if (auxOk && !aux.empty()) return SaveBytes(auxPath, aux.data(), aux.size(), why);
    // An older export's sidecar would give the new picture a system it does not have.
    std::remove(auxPath.c_str());
    return true;
}

bool WriteWorldFiles(const map::MapImage& image, const std::string& picturePath, std::string& why) {
    return WriteWorldFiles(image.GetProjection(), picturePath, why);
}

std::optional<WorldFiles> WorldFilesOf(const geo::MapProjection& projection) {
    auto g = GeoreferenceOf(projection);
    // GDAL loads only for a record no map set up by the program has.
    const std::string wkt = !g ? std::string() : !g->prj.empty() ? g->prj : WktOf(g->proj, true);
    if (!g || wkt.empty()) return std::nullopt;
    const auto& t = g->geotransform;
    // A world file names the centre of the top-left pixel.
    char text[512];
    // The order is x size, the two rotation terms, y size, then the centre. With t = {100, 10, 0,
    // 500, 0, -10} the lines are 10, 0, 0, -10, 105 and 495. Six numbers of at most 24 characters
    // with their line ends fit the buffer easily.
    std::snprintf(text, sizeof text, "%.17g\n%.17g\n%.17g\n%.17g\n%.17g\n%.17g\n", t[1], t[4], t[2], t[5],
                  t[0] + t[1] / 2 + t[2] / 2, t[3] + t[4] / 2 + t[5] / 2);
    return WorldFiles{text, wkt};
}

std::string NoCoordinateSystem(const std::string& picturePath) {
    return picturePath + ": the map's projection has no coordinate system";
}

bool SaveWorldFiles(const WorldFiles& files, const std::string& picturePath, std::string& why) {
    if (!SaveBytes(WorldFilePath(picturePath), files.world.data(), files.world.size(), why)) return false;
    return SaveBytes(PrjFilePath(picturePath), files.prj.data(), files.prj.size(), why);
}

bool WriteWorldFiles(const geo::MapProjection* projection, const std::string& picturePath,
                     std::string& why) {
    if (!projection) return true;
    // Both texts are made before either is saved, so a projection without a coordinate system
    // leaves existing files alone.
    const std::optional<WorldFiles> files = WorldFilesOf(*projection);
    if (!files) {
        why = NoCoordinateSystem(picturePath);
        return false;
    }
    return SaveWorldFiles(*files, picturePath, why);
}

}  // namespace orva::exchange
