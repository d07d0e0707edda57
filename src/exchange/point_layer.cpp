/*
 * Carries points between vector files and data tables. Reading selects a layer through VectorFile,
 * derives the table's fields from the layer's, and turns each feature it is handed into one
 * record. Writing has GDAL build a GeoPackage or GeoJSON in memory and passes the bytes to the
 * safe save once the dataset is closed. In both directions a `column` vector pairs attributes with
 * table fields, -1 marking those without a partner. Either run reports progress every 1024 records
 * and can be cancelled there, leaving no table or no new file.
 */
#include "exchange/point_layer.h"

#include <cmath>
#include <limits>
#include <memory>

#include "common/progress.h"
#include "common/safe_save.h"
#include "data/field_names.h"
#include "exchange/gdal_session.h"
#include "exchange/vector_file.h"
#include "exchange/gdal_api.h"  // last: it renames GDAL's functions

namespace orva::exchange {
namespace {

// Only the last extension goes: "out/a.b.gpkg" gives "a.b". A dot in first place is kept as part
// of the name, and a path ending in a slash falls back to "points".
std::string LayerNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name.empty() ? "points" : name;
}

// Integer64 goes to double, which holds whole numbers exactly only up to 2^53. A type not named
// here, such as a date or a list, becomes text.
int FieldTypeFor(const std::string& ogrType) {
    if (ogrType == "Integer") return data::kLong;
    if (ogrType == "Integer64" || ogrType == "Real") return data::kDouble;
    return data::kText;
}

data::FieldDef Field(const std::string& name, int type) {
    data::FieldDef def;
    def.name = name;
    def.type = type;
    data::setDefaultDisplayFormat(def);
    return def;
}

}  // namespace

std::unique_ptr<data::DataTable> ReadPointLayer(const std::string& path, const std::string& layer,
                                                PointLayerReadReport& report, std::string& why,
                                                common::Progress* progress, int charSet) {
    auto file = VectorFile::Open(path, why, charSet);
    if (!file) return nullptr;
    if (!file->Select(layer, "", "", why)) return nullptr;
    const VectorLayerInfo& info = *file->SelectedLayer();
    // Any geometry name containing "Point" passes, "3D Point" for instance. A layer of unknown
    // type passes too, because only its features can tell; those without a point end up with an
    // undefined position.
    if (info.geometry.find("Point") == std::string::npos && info.geometry.rfind("Unknown", 0) != 0) {
        why = path + ": layer \"" + info.name + "\" holds " + info.geometry + " features, not points";
        return nullptr;
    }
    data::FieldList fields;
    // These two must come first: the record loop writes the position to fields 0 and 1 by number.
    // They are also already in the list when names are suggested for the attributes.
    fields.add(Field("LATITUDE", data::kDouble));
    fields.add(Field("LONGITUDE", data::kDouble));
    // Attribute i goes to table field column[i] (-1: dropped).
    std::vector<int> column;
    for (const VectorField& f : info.fields) {
        // The limit counts the two position fields, so at most kMaxFields - 2 attributes fit. A
        // dropped one still gets its -1, which keeps `column` in step with the layer's fields.
        if (fields.count() >= data::kMaxFields) {
            report.warnings.push_back("field \"" + f.name + "\" dropped: a table holds at most " +
                                      std::to_string(data::kMaxFields) + " fields");
            column.push_back(-1);
            continue;
        }
        const std::string name = data::SuggestFieldName(f.name, fields);
        if (name != f.name) report.warnings.push_back("field \"" + f.name + "\" is named " + name);
        const int type = FieldTypeFor(f.type);
        if (type == data::kText && f.type != "String")
            report.warnings.push_back("field \"" + f.name + "\" (" + f.type + ") is read as text");
        column.push_back(fields.add(Field(name, type)));
    }
    auto table = data::DataTable::createTable(fields);
    if (!table) {
        why = path + ": cannot make the table";
        return nullptr;
    }
    common::Progress& p = common::OrNull(progress);
    const int64_t total = file->SelectedCount();
    p.restart(total);
    file->ReadAttributes(true);
    VectorFeature feature;
    int32_t r = 0;
    constexpr int32_t kBatch = 4096;
    // Records are inserted in batches ahead of their values, and `room` counts those inserted but
    // not yet filled. For 5000 features two batches make 8192 records, and the 3192 left over are
    // deleted after the loop.
    int32_t room = 0;
    auto fail = [&](const std::string& reason) {
        why = path + ": " + reason;
        return nullptr;
    };
    while (file->Next(feature)) {
        if (r == std::numeric_limits<int32_t>::max()) return fail("more records than a table holds");
        if (room == 0) {
            // The batch is cut near the end of the range, worked out in 64 bits, so r + room never
            // passes the largest int32_t.
            room = int32_t(std::min<int64_t>(kBatch, std::numeric_limits<int32_t>::max() - int64_t(r)));
            if (!table->insertRecords(r, room)) return fail(table->lastError());
        }
        --room;
        double lat = data::kUndefined, lon = data::kUndefined;
        if (!feature.points.empty()) {
            // A feature with several points is placed at its first one.
            lat = feature.points.front().lat;
            lon = feature.points.front().lon;
        } else {
            // The record is kept with an undefined position, so the attributes survive.
            ++report.withoutPosition;
        }
        if (!table->setNumber(r, 0, lat) || !table->setNumber(r, 1, lon)) return fail(table->lastError());
        // The shorter of the two lists ends the loop; fields beyond it stay as insertRecords left
        // them.
        for (size_t i = 0; i < column.size() && i < feature.attributes.size(); ++i) {
            const int f = column[i];
            if (f < 0) continue;
            const VectorValue& v = feature.attributes[i];
            bool ok = true;
            // A null is stored explicitly only in numeric fields. In a text field it matches
            // neither branch, and the field stays as inserted.
            if (fields.type(f) == data::kText) {
                if (v.kind == VectorValue::Text) ok = table->setText(r, f, v.text);
                else if (v.kind == VectorValue::Number) ok = table->setNumber(r, f, v.number);
            } else if (v.kind == VectorValue::Number) {
                ok = table->setNumber(r, f, v.number);
            } else if (v.kind == VectorValue::Null) {
                ok = table->setNumber(r, f, data::kUndefined);
            }
            if (!ok) return fail(table->lastError());
        }
        ++r;
        if ((r & 1023) == 0 && !p.step(r)) return fail("cancelled");
    }
    // `r` is now the number of records filled and so the index of the first spare one.
    if (room > 0 && !table->deleteRecords(r, room)) return fail(table->lastError());
    if (file->Untransformed() > 0)
        report.warnings.push_back(std::to_string(file->Untransformed()) +
                                  " features left out: PROJ could not transform their position");
    // The result is not looked at: once all features are read, a cancel no longer discards the
    // table.
    p.step(total);
    return table;
}

bool WritePointLayer(data::DataTable& table, const std::string& path, PointLayerWriteReport& report,
                     std::string& why, common::Progress* progress) {
    const int latField = table.latitudeField(), lonField = table.longitudeField();
    if (latField < 0 || lonField < 0) {
        why = path + ": the table has no LATITUDE and LONGITUDE fields for the points";
        return false;
    }
    const std::string ext = LowerExtension(path);
    const bool gpkg = ext == "gpkg";
    if (!gpkg && ext != "geojson" && ext != "json") {
        why = path + ": points are written as .gpkg, .geojson or .json";
        return false;
    }
    GdalMessages messages;
    GDALDriverH driver = GDALGetDriverByName(gpkg ? "GPKG" : "GeoJSON");
    if (!driver) {
        why = path + ": GDAL has no driver for it";
        return false;
    }
    const MemoryFile memory(gpkg ? ".gpkg" : ".geojson");
    // For GDAL's failures only. Table errors inside the loop are reported from table.lastError(),
    // since GDAL knows nothing of them.
    auto fail = [&](const std::string& fallback) {
        why = path + ": " + messages.LastError(fallback);
        return false;
    };
    {
        std::unique_ptr<void, DatasetCloser> ds(GDALCreate(driver, memory.Path().c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        if (!ds) return fail("cannot make the file");
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(srs, 4326);
        // EPSG:4326 is defined with latitude first. The traditional order makes x the longitude,
        // as OGR_G_SetPoint_2D is given it below; without it the axes would be taken the other way
        // round.
        OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER);
        char** options = nullptr;
        // Every double as it is: 17 significant digits read back to the same bits.
        if (!gpkg) options = CSLSetNameValue(options, "SIGNIFICANT_FIGURES", "17");
        OGRLayerH layer = GDALDatasetCreateLayer(ds.get(), LayerNameOf(path).c_str(), srs, wkbPoint, options);
        CSLDestroy(options);
        OSRDestroySpatialReference(srs);
        if (!layer) return fail("cannot make the layer");
        // Table field f goes to attribute column[f] (-1: the position's own fields).
        std::vector<int> column(size_t(table.fieldCount()), -1);
        // `next` numbers only the fields created, so it matches OGR's own index. Fields LATITUDE,
        // LONGITUDE, NAME, DEPTH give column = {-1, -1, 0, 1}.
        int next = 0;
        for (int f = 0; f < table.fieldCount(); ++f) {
            if (f == latField || f == lonField) continue;
            const int type = table.fieldType(f);
            const OGRFieldType ogr = type == data::kInt || type == data::kLong ? OFTInteger
                                     : type == data::kText                    ? OFTString
                                                                              : OFTReal;
            OGRFieldDefnH fd = OGR_Fld_Create(table.fields()[f].name.c_str(), ogr);
            const bool ok = OGR_L_CreateField(layer, fd, TRUE) == OGRERR_NONE;
            OGR_Fld_Destroy(fd);
            if (!ok) return fail("cannot make the field " + table.fields()[f].name);
            column[size_t(f)] = next++;
        }
        // A GeoPackage is an SQLite database, where each insert outside a transaction is committed
        // by itself, which is very slow for many records.
        if (gpkg && GDALDatasetStartTransaction(ds.get(), FALSE) != OGRERR_NONE) return fail("cannot write");
        common::Progress& p = common::OrNull(progress);
        p.restart(table.recordCount());
        OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
        std::string text;
        for (int32_t r = 0; r < table.recordCount(); ++r) {
            std::unique_ptr<std::remove_pointer_t<OGRFeatureH>, void (*)(OGRFeatureH)> feature(OGR_F_Create(defn),
                                                                                                 OGR_F_Destroy);
            double lat = data::kUndefined, lon = data::kUndefined;
            if (!table.getNumber(r, latField, lat) || !table.getNumber(r, lonField, lon)) {
                why = path + ": " + table.lastError();
                return false;
            }
            // One unusable coordinate is enough to leave out the geometry. The record is still
            // written with its attributes and counts in both totals of the report.
            if (lat == data::kUndefined || lon == data::kUndefined || !std::isfinite(lat) || !std::isfinite(lon)) {
                ++report.withoutPosition;
            } else {
                OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
                OGR_G_SetPoint_2D(point, 0, lon, lat);
                // The feature takes ownership of the point, so it must not be destroyed here.
                OGR_F_SetGeometryDirectly(feature.get(), point);
            }
            for (int f = 0; f < table.fieldCount(); ++f) {
                const int c = column[size_t(f)];
                if (c < 0) continue;
                if (table.fieldType(f) == data::kText) {
                    if (!table.getText(r, f, text)) {
                        why = path + ": " + table.lastError();
                        return false;
                    }
                    // Empty text is written as null, so a reader of the file cannot tell the two
                    // apart.
                    if (text.empty()) OGR_F_SetFieldNull(feature.get(), c);
                    else OGR_F_SetFieldString(feature.get(), c, text.c_str());
                    continue;
                }
                double v = data::kUndefined;
                if (!table.getNumber(r, f, v)) {
                    why = path + ": " + table.lastError();
                    return false;
                }
                // The undefined mark is tested before the conversion to int, so it never reaches
                // the file as a number.
                if (v == data::kUndefined) OGR_F_SetFieldNull(feature.get(), c);
                else if (table.fieldType(f) == data::kInt || table.fieldType(f) == data::kLong)
                    OGR_F_SetFieldInteger(feature.get(), c, int(v));
                else OGR_F_SetFieldDouble(feature.get(), c, v);
            }
            if (OGR_L_CreateFeature(layer, feature.get()) != OGRERR_NONE) return fail("cannot write a feature");
            ++report.records;
            // Unlike in the reader, `r` is not yet incremented here, so the first report comes
            // after record 0 and the next after record 1024.
            if ((r & 1023) == 0 && !p.step(r)) {
                why = "cancelled";
                return false;
            }
        }
        // The commit has to come while the dataset is still open, as it closes at the end of this
        // block.
        if (gpkg && GDALDatasetCommitTransaction(ds.get()) != OGRERR_NONE) return fail("cannot write");
        p.step(table.recordCount());
    }
    // Read only after the dataset has closed, because closing is what completes the file; a
    // GeoJSON gets its closing brackets then.
    bool ok = false;
    const std::vector<unsigned char> bytes = memory.Bytes(ok);
    if (!ok || bytes.empty()) return fail("GDAL wrote nothing");
    // The target path is first touched here, so the earlier returns leave an existing file
    // unchanged.
    auto save = common::SafeSave::Begin(path, "DS", &why);
    if (!save) return false;
    if (save->File().Write(bytes.data(), bytes.size()) != int64_t(bytes.size())) {
        why = "cannot write " + path;
        return false;
    }
    return save->Commit(&why);
}

}  // namespace orva::exchange
