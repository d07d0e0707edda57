// orva-batch exchange with GIS tools: maps to georeferenced GeoTIFF, point layers of vector
// files to data tables and tables with a position back to GeoPackage or GeoJSON points.

#include <string>
#include <vector>

#include "batch_command.h"
#include "batch_map.h"
#include "common/buffered_file.h"
#include "common/terminal_progress.h"
#include "data/data_table.h"
#include "data/mfd_store.h"
#include "data_files.h"
#include "exchange/map_geotiff.h"
#include "exchange/point_layer.h"
#include "map/map_file.h"

namespace orva::batch {
namespace {

// Locks OUT before the map is loaded, so a refused lock ends the command before the work of
// reading. The lock is a local and lasts until the return, past the writing of the GeoTIFF.
int MapToGeoTiff(const std::string& in, const std::string& out) {
    std::string why;
    auto lock = LockForChange(out, why);
    if (!lock) return Fail(why);
    std::unique_ptr<map::MapImage> map;
    int kind = 0;
    const int rc = LoadMap(in, map, kind);
    // RunConvert has already claimed the words when it calls this function. Passing kNotMine on
    // would tell its caller that the form belongs to someone else, so it becomes a plain failure
    // here. Other codes go back unchanged, with no message added.
    if (rc == kNotMine) return Fail(in + " is not a map file this program reads");
    if (rc != kExitOk) return rc;
    common::TerminalProgress progress("convert");
    if (!exchange::WriteGeoTiff(*map, out, why, &progress)) return Fail(why);
    return kExitOk;
}

// Reads the point layer into a table, then saves that table as a data file. Bad options end as
// usage errors, and trouble with the files ends as a failure. Features without a point and the
// read warnings are only reported, so the command can still succeed.
int LayerToTable(const Args& args, const std::string& in, const std::string& out) {
    data::LoadDataDefaults();
    std::string why;
    // The attributes' character set where the file kind leaves it open; the output keeps it,
    // as the data commands keep their input's.
    int charSet = 0;
    if (!CharSetArg(args, charSet, why)) return Usage("convert", why);
    auto lock = LockForChange(out, why);
    if (!lock) return Fail(why);
    common::TerminalProgress progress("convert");
    progress.setInfo("reading " + common::FileTitle(in));
    exchange::PointLayerReadReport read;
    // Without --layer an empty name is passed on, and `charSet` carries the result of --charset
    // from above.
    auto table = exchange::ReadPointLayer(in, args.Value("layer").value_or(""), read, why, &progress, charSet);
    if (!table) return Fail(why);
    for (const std::string& w : read.warnings) Warn(in + ": " + w);
    if (read.withoutPosition > 0)
        Warn(in + ": " + std::to_string(read.withoutPosition) + " features have no point (position undefined)");
    bool ok = true;
    // The target is worked out from the table as well as from OUT and the options, so this has to
    // follow the reading. An unusable write option shows up in `ok`, with its reason in `why`,
    // before saving starts.
    data::FileSpec target = SpecToWrite(out, *table, &args, why, ok);
    if (!ok) return Usage("convert", why);
    progress.setInfo("writing " + common::FileTitle(out));
    data::SaveReport report;
    auto saved = data::DataTable::saveToFile(table, target, data::SaveOptions{}, &report, &why, &progress);
    if (!saved) return Fail(out + ": " + why);
    // Comes after a successful save and does not alter the exit code.
    WarnUnrepresentable(report, out);
    return kExitOk;
}

// The opposite direction to LayerToTable. The source options are checked before OUT is locked, so
// a usage error ends the command without touching OUT. The lock then covers both reading and
// writing.
int TableToLayer(const Args& args, const std::string& in, const std::string& out) {
    data::LoadDataDefaults();
    std::string why;
    bool ok = true;
    data::FileSpec source = SpecToRead(in, &args, why, ok);
    if (!ok) return Usage("convert", why);
    auto lock = LockForChange(out, why);
    if (!lock) return Fail(why);
    common::TerminalProgress progress("convert");
    progress.setInfo("reading " + common::FileTitle(in));
    auto table = OpenTable(source, why, &progress);
    if (!table) return Fail(why);
    progress.setInfo("writing " + common::FileTitle(out));
    exchange::PointLayerWriteReport report;
    if (!exchange::WritePointLayer(*table, out, report, why, &progress)) return Fail(why);
    if (report.withoutPosition > 0)
        Warn(out + ": " + std::to_string(report.withoutPosition) +
             " records have no position and are written without a geometry");
    return kExitOk;
}

int RunConvert(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, {"layer", "delimiter", "qualifier", "charset", "to-charset"},
                            {"names", "no-names", "exact"}, error);
    // The parse error is dropped on purpose of the return value: kNotMine says that the words are
    // not for this handler, which is no error in itself.
    if (!args || args->Positional().size() != 2) return kNotMine;
    const std::string& in = args->Positional()[0];
    const std::string& out = args->Positional()[1];
    // This form takes no options, so a single one rules it out. The extension is accepted as well
    // as the content, so that a file named like a map but not recognised still reaches
    // MapToGeoTiff and its message.
    if (exchange::IsGeoTiffPath(out) && args->Options().empty() &&
        (map::MapFile_Sniff(in) != map::kMapFileUnknown || HasMapExtension(in)))
        return MapToGeoTiff(in, out);
    if (exchange::IsVectorPath(in) && data::IsDataFileName(out)) return LayerToTable(*args, in, out);
    // --layer, --to-charset and --exact have no meaning when a point layer is written. Giving one
    // makes this form decline rather than ignore it.
    if (exchange::IsPointLayerTarget(out) && !args->Has("layer") && !args->Has("to-charset") && !args->Has("exact") &&
        (data::IsMfdFile(in) || data::IsDataFileName(in)))
        return TableToLayer(*args, in, out);
    return kNotMine;
}

// The usage lines of the forms RunConvert takes; they leave the running to it.
int UsageOnly(const std::vector<std::string>&) { return kNotMine; }

// Of the three entries this is the one that carries RunConvert, which also handles the forms
// described by r2 and r3. Without it those two would be usage text with nothing behind them.
BatchRegistrar r1{{"convert", "MAP OUT.tif",
                   "save a map as a georeferenced GeoTIFF (its colours, names and coordinate system)", 5,
                   RunConvert}};
BatchRegistrar r2{{"convert",
                   "LAYER OUT [--layer NAME] [--charset ansi|pc8|utf8] [--to-charset ansi|pc8|utf8] [--exact]",
                   "a point layer of a vector file (.gpkg, .geojson, .shp, …) to a data file: LATITUDE, "
                   "LONGITUDE and the attributes (--charset: a Shapefile's attributes' character set, kept "
                   "by a text OUT)",
                   6, UsageOnly}};
BatchRegistrar r3{{"convert", "DATA OUT.gpkg|OUT.geojson [--charset ansi|pc8|utf8]",
                   "a data file with LATITUDE and LONGITUDE to a GeoPackage or GeoJSON point layer", 7, UsageOnly}};

}  // namespace
}  // namespace orva::batch
