#include "contour/contour_points.h"

#include "contour/contour_setup.h"
#include "data/data_defaults.h"
#include "data/data_table.h"
#include "data/field_list.h"

namespace orva::contour {

const char* PointReasonName(int reason) {
    static const char* const names[kReasonCount] = {"!lat", "bad lat", "!lon",  "bad lon", "!val",
                                                    "!map", "!proj",   "clip", "Ok"};
    return reason >= 0 && reason < kReasonCount ? names[reason] : "";
}

std::vector<PointSource> ChoosePointSources(const std::vector<data::DataTable*>& tables,
                                            data::DataTable* chosen, bool allTables,
                                            std::string_view valueField) {
    std::vector<PointSource> out;
    auto add = [&](data::DataTable* t) {
        if (!t || t->recordCount() <= 0) return;
        PointSource s{t, t->latitudeField(), t->longitudeField(), t->findField(valueField)};
        if (s.latField < 0 || s.lonField < 0 || s.valueField < 0) return;
        out.push_back(s);
    };
    if (allTables) {
        for (data::DataTable* t : tables) add(t);
    } else {
        add(chosen);
    }
    return out;
}

std::vector<std::string> ValueFieldChoices(const std::vector<data::DataTable*>& tables,
                                           data::DataTable* chosen, bool allTables) {
    std::vector<std::string> names;
    auto add = [&](const data::DataTable* t) {
        if (!t) return;
        for (int f = 0; f < t->fieldCount(); ++f) {
            const std::string& name = t->fields()[f].name;
            bool seen = false;
            for (const std::string& n : names) seen |= data::SameName(n, name);
            if (!seen) names.push_back(name);
        }
    };
    if (allTables) {
        for (const data::DataTable* t : tables) add(t);
    } else {
        add(chosen);
    }
    return names;
}

std::string ChooseValueField(ContourSetup& setup, const std::vector<data::DataTable*>& tables,
                             data::DataTable* chosen) {
    std::vector<data::DataTable*> from;
    if (setup.allDatasets) from = tables;
    else if (chosen) from = {chosen};
    const data::FieldDef* def = nullptr;
    for (data::DataTable* t : from) {
        const int f = setup.valueField.empty() ? -1 : t->findField(setup.valueField);
        if (f >= 0) {
            def = &t->fields()[f];
            break;
        }
    }
    for (size_t i = 0; !def && i < from.size(); ++i)
        for (int f = 0; f < from[i]->fieldCount(); ++f) {
            const data::FieldDef& d = from[i]->fields()[f];
            if (!data::IsLatitudeName(d.name) && !data::IsLongitudeName(d.name)) {
                def = &d;
                break;
            }
        }
    if (!def) return setup.valueField = std::string();
    setup.levelStyle = def->displayStyle;
    setup.levelDecimals = def->displayDecimals;
    return setup.valueField = def->name;
}

int64_t TotalRecords(const std::vector<PointSource>& sources) {
    int64_t n = 0;
    for (const PointSource& s : sources) n += s.table->recordCount();
    return n;
}

int PointReader::Classify(double lat, double lon, double value, DataPoint& point) const {
    if (lat == data::kUndefined) return kReasonNoLat;
    if (!(lat >= -90.0 && lat <= 90.0)) return kReasonBadLat;
    if (lon == data::kUndefined) return kReasonNoLon;
    if (!(lon >= -180.0 && lon <= 180.0)) return kReasonBadLon;
    if (value == data::kUndefined) return kReasonNoValue;
    const geo::LatLon ll{lat, lon};
    if (box_ && !geo::BoxContains(ll, *box_)) return kReasonNotInBox;
    geo::PixelPoint px;
    if (!geo::ProjectionLatLonToPixel(projection_, ll, px)) return kReasonNoProjection;
    if (px.x < rect_.left || px.x >= rect_.right || px.y < rect_.top || px.y >= rect_.bottom)
        return kReasonClip;
    point.x = int16_t(px.x);
    point.y = int16_t(px.y);
    point.value = value;
    return kReasonOk;
}

PointReader::Status PointReader::Read(const std::vector<PointSource>& sources,
                                      const PointSink& onPoint, common::Progress* progress) {
    common::Progress& p = common::OrNull(progress);
    int64_t done = 0;
    // Geographic rectangles beyond the 16-bit pixel range cannot be stored.
    if (rect_.left < -32768 || rect_.right > 32767 || rect_.top < -32768 || rect_.bottom > 32767) {
        error_ = "the rectangle lies beyond the pixel range";
        return Status::kReadError;
    }
    for (const PointSource& s : sources) {
        const int32_t n = s.table->recordCount();
        for (int32_t r = 0; r < n; ++r) {
            double lat, lon, value;
            if (!s.table->getNumber(r, s.latField, lat) || !s.table->getNumber(r, s.lonField, lon) ||
                !s.table->getNumber(r, s.valueField, value)) {
                error_ = s.table->lastError();
                return Status::kReadError;
            }
            DataPoint point;
            const int reason = Classify(lat, lon, value, point);
            ++counts_[size_t(reason)];
            if (reason == kReasonOk && !onPoint(point, s, r)) return Status::kCancelled;
            ++done;
            if ((done & 1023) == 0 && !p.step(done)) return Status::kCancelled;
        }
    }
    if (!p.step(done)) return Status::kCancelled;
    return Status::kDone;
}

}  // namespace orva::contour
