#include "data/table_merge.h"

#include <cmath>

#include "data/table_sort.h"

namespace orva::data {

int ParseMergeWeighting(std::string_view name) {
    const char* names[] = {"equal", "linear", "gaussian", "shepard"};
    for (int i = 0; i < 4; ++i)
        if (SameName(name, names[i])) return i;
    return -1;
}

double MergeWeight(int method, double r) {
    if (!(r >= 0 && r < 1)) return 0;
    if (r < 0.01) return 100;
    double w;
    switch (method) {
        case kMergeEqual:
            w = 100;
            break;
        case kMergeLinear:
            w = 100 * (1 - r);
            break;
        case kMergeGaussian:
            w = 100 * std::exp(-r * r / 2);
            break;
        case kMergeShepard:
            w = r <= 0.333333 ? 1 / r : 6.75 * (1 - r) * (1 - r);
            break;
        default:
            return 0;
    }
    return (w > 100 || w < 0) ? 0 : w;
}

double AngularDistance(double lat1, double lon1, double lat2, double lon2) {
    // The half-versine form of the cosine rule: the same angle, but exact to the metre near
    // 0, where the arc cosine of a cosine close to 1 is off by up to a hundred metres.
    double p1 = lat1 * kRadiansPerDegree, p2 = lat2 * kRadiansPerDegree;
    double sp = std::sin((p2 - p1) / 2), sl = std::sin((lon2 - lon1) * kRadiansPerDegree / 2);
    double h = sp * sp + std::cos(p1) * std::cos(p2) * sl * sl;
    if (!(h < 1)) return h >= 1 ? M_PI : h;
    return 2 * std::asin(std::sqrt(h));
}

LongitudeHalfWidth::LongitudeHalfWidth(double a) : k_(1 - std::cos(2 * a)) {}

double LongitudeHalfWidth::operator()(double phi) {
    if (phi == lastPhi_) return last_;
    double c = std::cos(phi);
    double result;
    if (c == 0) {
        result = kUndefined;
    } else {
        double x = 1 - k_ / (c * c);
        // Below -1 the circle, were it centred at phi, would hold the pole: every longitude.
        result = x <= -1 ? 180.0 : std::acos(x) * kDegreesPerRadian / 2;
    }
    lastPhi_ = phi;
    last_ = result;
    return result;
}

bool ComputeMergeWindow(double lat, double lon, double h, LongitudeHalfWidth& halfWidth,
                        MergeWindow& out) {
    out.latitude = lat;
    out.longitude = lon;
    out.lowLatitude = lat - h;
    out.highLatitude = lat + h;
    double w;
    if (out.lowLatitude < -90) {
        out.lowLatitude = -90;
        w = 180;
    } else if (out.highLatitude > 90) {
        out.highLatitude = 90;
        w = 180;
    } else if (lat >= 0) {
        w = out.highLatitude == 90 ? 90 : halfWidth(out.highLatitude * kRadiansPerDegree);
    } else {
        w = out.lowLatitude == -90 ? 90 : halfWidth(out.lowLatitude * kRadiansPerDegree);
    }
    if (w == kUndefined || std::isnan(w)) return false;
    if (w >= 180) {
        // Every longitude. Said outright: the edges lon - 180 + 360 and lon + 180 can round
        // one unit apart, and a window so made would not wrap and be one longitude wide.
        out.lowLongitude = -HUGE_VAL;
        out.highLongitude = HUGE_VAL;
        out.wraps = false;
        return true;
    }
    out.lowLongitude = lon - w;
    if (out.lowLongitude < -180) out.lowLongitude += 360;
    out.highLongitude = lon + w;
    if (out.highLongitude > 180) out.highLongitude -= 360;
    out.wraps = !(out.lowLongitude < out.highLongitude);
    return true;
}

OpResult CheckLatLonOrder(DataTable& table, bool& ordered, common::Progress& progress) {
    ordered = false;
    int latF = table.latitudeField(), lonF = table.longitudeField();
    if (latF < 0 || lonF < 0)
        return OpResult::Failed("the table has no latitude or no longitude field");
    const int32_t n = table.recordCount();
    progress.restart(n);
    double prevLat = 0, prevLon = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (i % kProgressStride == 0 && !progress.step(i)) return OpResult::Cancelled();
        double lat, lon;
        if (!table.getNumber(i, latF, lat) || !table.getNumber(i, lonF, lon))
            return OpResult::Failed(table.lastError());
        if (i > 0 && (prevLat > lat || (prevLat == lat && prevLon > lon))) {
            progress.step(n);
            return OpResult::Done();
        }
        prevLat = lat;
        prevLon = lon;
    }
    progress.step(n);
    ordered = true;
    return OpResult::Done();
}

std::string MergeResultFields(const DataTable& active, const DataTable& other,
                              const std::vector<int>& fields, FieldList& result,
                              std::vector<std::pair<int, int>>& mapping) {
    result = active.fields();
    mapping.clear();
    for (int of : fields) {
        if (of < 0 || of >= other.fieldCount()) return "a merged field is not in the other table";
        const FieldDef& def = other.fields()[of];
        if (IsLatitudeName(def.name) || IsLongitudeName(def.name))
            return "the latitude and longitude fields are not merged";
        for (const auto& m : mapping)
            if (m.second == of) return "the field " + def.name + " is merged twice";
        int rf = result.find(def.name);
        if (rf < 0) {
            FieldError why;
            rf = result.add(def, &why);
            if (rf < 0)
                return why == FieldError::kTooMany
                           ? "the result would have more than 32 fields"
                           : std::string("the field ") + def.name + " " + FieldErrorText(why);
        }
        mapping.emplace_back(rf, of);
    }
    if (mapping.empty()) return "no field to merge was given";
    return {};
}

namespace {

// The other table's records from the band's start on, read once each in order: latitude,
// longitude and the merged values. Records before the start are dropped, so memory follows
// the band, not the table.
class BandReader {
public:
    BandReader(DataTable& t, int latF, int lonF, std::vector<int> fields)
        : t_(t),
          latF_(latF),
          lonF_(lonF),
          fields_(std::move(fields)),
          stride_(2 + fields_.size()) {}
    // The values of record j (at or after the last Drop); nullptr on a read failure.
    const double* At(int32_t j) {
        while (end_ <= j) {
            size_t at = data_.size();
            data_.resize(at + stride_);
            double* p = data_.data() + at;
            if (!t_.getNumber(end_, latF_, p[0]) || !t_.getNumber(end_, lonF_, p[1]))
                return nullptr;
            for (size_t k = 0; k < fields_.size(); ++k)
                if (!t_.getNumber(end_, fields_[k], p[2 + k])) return nullptr;
            ++end_;
        }
        return data_.data() + static_cast<size_t>(j - base_) * stride_;
    }
    void Drop(int32_t start) {
        // Compacting only once the dropped part is large keeps the cost per record constant.
        if (start - base_ < 4096 || static_cast<size_t>(start - base_) * stride_ < data_.size() / 2)
            return;
        data_.erase(data_.begin(),
                    data_.begin() +
                        static_cast<std::ptrdiff_t>(static_cast<size_t>(start - base_) * stride_));
        base_ = start;
    }
    const std::string& error() const { return t_.lastError(); }

private:
    DataTable& t_;
    int latF_, lonF_;
    std::vector<int> fields_;
    size_t stride_;
    std::vector<double> data_;
    int32_t base_ = 0, end_ = 0;
};

struct Accumulator {
    double sum = 0, weight = 0;
};

OpResult RunMerge(DataTable& result, DataTable& other,
                  const std::vector<std::pair<int, int>>& mapping, double a, int method,
                  common::Progress& progress) {
    int rLat = result.latitudeField(), rLon = result.longitudeField();
    int oLat = other.latitudeField(), oLon = other.longitudeField();
    if (!(a > 0)) return OpResult::Failed("the radius must be above 0");
    if (rLat < 0 || rLon < 0 || oLat < 0 || oLon < 0)
        return OpResult::Failed("both tables need latitude and longitude fields");
    const double h = a * kDegreesPerRadian;
    const double w0 = MergeWeight(method, 0);
    LongitudeHalfWidth halfWidth(a);
    std::vector<int> otherFields;
    for (const auto& m : mapping) otherFields.push_back(m.second);
    BandReader band(other, oLat, oLon, otherFields);
    std::vector<Accumulator> acc(mapping.size());

    const int32_t n = result.recordCount(), m = other.recordCount();
    progress.setInfo("Data Merge");
    progress.restart(n);
    int32_t s = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (i % kProgressStride == 0 && !progress.step(i)) return OpResult::Cancelled();
        double lat, lon;
        if (!result.getNumber(i, rLat, lat) || !result.getNumber(i, rLon, lon))
            return OpResult::Failed(result.lastError());
        if (lat == kUndefined || lon == kUndefined) continue;
        MergeWindow win;
        if (!ComputeMergeWindow(lat, lon, h, halfWidth, win))
            return OpResult::Failed("no longitude window at latitude " + std::to_string(lat));
        for (size_t k = 0; k < mapping.size(); ++k) {
            double v;
            if (!result.getNumber(i, mapping[k].first, v))
                return OpResult::Failed(result.lastError());
            acc[k] = v == kUndefined ? Accumulator{} : Accumulator{w0 * v, w0};
        }
        for (;; ++s) {
            if (s >= m) {
                progress.step(n);
                return OpResult::Done();  // no later record can match
            }
            const double* p = band.At(s);
            if (!p) return OpResult::Failed(band.error());
            if (p[0] != kUndefined && p[1] != kUndefined && p[0] >= win.lowLatitude) break;
        }
        band.Drop(s);
        for (int32_t j = s; j < m; ++j) {
            const double* p = band.At(j);
            if (!p) return OpResult::Failed(band.error());
            if (p[0] > win.highLatitude) break;
            // An undefined longitude inside the band lies nowhere (it would pass a wrapping
            // window's test).
            if (p[1] == kUndefined || !win.Contains(p[1])) continue;
            double w = MergeWeight(method, AngularDistance(lat, lon, p[0], p[1]) / a);
            if (w == 0) continue;
            for (size_t k = 0; k < mapping.size(); ++k) {
                double v = p[2 + k];
                if (v == kUndefined) continue;
                acc[k].sum += w * v;
                acc[k].weight += w;
            }
        }
        for (size_t k = 0; k < mapping.size(); ++k)
            if (acc[k].weight > 0 &&
                !result.setNumber(i, mapping[k].first, acc[k].sum / acc[k].weight))
                return OpResult::Failed(result.lastError());
    }
    progress.step(n);
    return OpResult::Done();
}

}  // namespace

TableResult MergeTables(DataTable& active, DataTable& other, const MergeParameters& parameters,
                        common::Progress& progress) {
    const double a = parameters.radiusKm * kRadiansPerKm;
    if (!(a > 0) || !std::isfinite(a)) return OpResult::Failed("the radius must be above 0");
    if (parameters.weighting < kMergeEqual || parameters.weighting > kMergeShepard)
        return OpResult::Failed("no such weighting method");
    if (static_cast<int>(parameters.fields.size()) > kMaxFields)
        return OpResult::Failed("at most 32 fields can be merged");

    // The other table in latitude, longitude order: itself, or a sorted private copy.
    progress.setInfo("Checking Lat,Lon Order");
    bool ordered;
    OpResult check = CheckLatLonOrder(other, ordered, progress);
    if (!check.ok()) return check;
    std::unique_ptr<DataTable> sortedOther;
    if (!ordered) {
        progress.setInfo("Sorting");
        TableResult s = SortByLatLon(other, progress);
        if (!s.ok()) return s;
        sortedOther = std::move(s.table);
    }
    DataTable& o = sortedOther ? *sortedOther : other;

    FieldList fields;
    std::vector<std::pair<int, int>> mapping;
    if (std::string why = MergeResultFields(active, o, parameters.fields, fields, mapping);
        !why.empty())
        return OpResult::Failed(why);
    auto result = DataTable::createTable(fields);
    if (!result) return OpResult::Failed("the result table cannot be made");

    progress.setInfo("Checking Lat,Lon Order");
    check = CheckLatLonOrder(active, ordered, progress);
    if (!check.ok()) return check;
    if (ordered) {
        const int32_t n = active.recordCount();
        progress.setInfo("Copying");
        progress.restart(n);
        std::string scratch, why;
        for (int32_t r = 0; r < n; ++r) {
            if (r % kProgressStride == 0 && !progress.step(r)) return OpResult::Cancelled();
            if (!CopyRecord(active, r, *result, r, scratch, why)) return OpResult::Failed(why);
        }
        progress.step(n);
    } else {
        progress.setInfo("Sorting");
        OpResult s = SortInto(active, *result, *LatLonKeys(active), progress);
        if (!s.ok()) return s;
    }

    OpResult merged = RunMerge(*result, o, mapping, a, parameters.weighting, progress);
    if (!merged.ok()) return merged;
    return TableResult(std::move(result));
}

}  // namespace orva::data
