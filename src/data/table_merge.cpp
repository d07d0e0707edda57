#include "data/table_merge.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "common/parallel.h"

#include "data/table_sort.h"

namespace orva::data {

int ParseMergeWeighting(std::string_view name) {
    const char* names[] = {"equal", "linear", "gaussian", "shepard"};
    // The position in names is the method number, so the order must match MergeWeighting.
    for (int i = 0; i < 4; ++i)
        if (SameName(name, names[i])) return i;
    return -1;
}

double MergeWeight(int method, double r) {
    // Written so that NaN also fails and weighs 0; a record exactly on the radius (r = 1) is out.
    if (!(r >= 0 && r < 1)) return 0;
    // Keeps Shepard's 1 / r away from division by zero and meets it without a jump, as 1 / 0.01 is
    // 100.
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
            // The two branches meet at a third of the radius: 1 / r is 3 there, and 6.75 * (2/3) *
            // (2/3) is 3 as well.
            w = r <= 0.333333 ? 1 / r : 6.75 * (1 - r) * (1 - r);
            break;
        default:
            return 0;
    }
    return (w > 100 || w < 0) ? 0 : w;
}

double AngularDistance(double lat1, double lon1, double lat2, double lon2) {
    return AngularDistance(lat1, lon1, std::cos(lat1 * kRadiansPerDegree), lat2, lon2,
                           std::cos(lat2 * kRadiansPerDegree));
}

double AngularDistance(double lat1, double lon1, double cos1, double lat2, double lon2,
                       double cos2) {
    // The half-versine form of the cosine rule: the same angle, but exact to the metre near
    // 0, where the arc cosine of a cosine close to 1 is off by up to a hundred metres.
    double p1 = lat1 * kRadiansPerDegree, p2 = lat2 * kRadiansPerDegree;
    double sp = std::sin((p2 - p1) / 2), sl = std::sin((lon2 - lon1) * kRadiansPerDegree / 2);
    double h = sp * sp + cos1 * cos2 * sl * sl;
    if (!(h < 1)) return h >= 1 ? M_PI : h;
    return 2 * std::asin(std::sqrt(h));
}

// k_ equals 2 sin²(a), so x in the call below is cos(2w) for the half-width w with sin(w) = sin(a)
// / cos(phi). For a = 0.01 at 60 degrees, sin(w) is about 0.02 and w about 1.15 degrees.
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
        // Records with equal latitude and longitude count as ordered.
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
        // A field name already in the result is reused, so the merged values are averaged into the
        // active table's own column.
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

// The other table's records in latitude, longitude order, each as its latitude, longitude and
// merged values; only records that can lie in a window need be given.
class OtherRecords {
public:
    virtual ~OtherRecords() = default;
    virtual int32_t Count() const = 0;
    // Record j (0 .. Count()-1, asked in order); false on a read failure.
    virtual bool Read(int32_t j, double& lat, double& lon, double* values) = 0;
    // The highest latitude of a record with both coordinates (-HUGE_VAL for none): a record
    // whose window begins above it, and every record after it, is left as it is.
    virtual bool HighestLatitude(double& lat) = 0;
    virtual const std::string& error() const = 0;
};

// Whether a record's latitude counts for HighestLatitude.
bool Reaches(double lat, double lon) {
    return lat != kUndefined && lon != kUndefined && !std::isnan(lat);
}

// A table already in order, read a record at a time.
class TableRecords final : public OtherRecords {
public:
    TableRecords(DataTable& t, std::vector<int> fields)
        : t_(t), latF_(t.latitudeField()), lonF_(t.longitudeField()), fields_(std::move(fields)) {}
    int32_t Count() const override { return t_.recordCount(); }
    bool Read(int32_t j, double& lat, double& lon, double* values) override {
        if (!t_.getNumber(j, latF_, lat) || !t_.getNumber(j, lonF_, lon)) return false;
        for (size_t k = 0; k < fields_.size(); ++k)
            if (!t_.getNumber(j, fields_[k], values[k])) return false;
        return true;
    }
    bool HighestLatitude(double& highest) override {
        // The table is in order: the last record that counts.
        highest = -HUGE_VAL;
        for (int32_t j = t_.recordCount() - 1; j >= 0; --j) {
            double lat, lon;
            if (!t_.getNumber(j, latF_, lat) || !t_.getNumber(j, lonF_, lon)) return false;
            if (Reaches(lat, lon)) {
                highest = lat;
                break;
            }
        }
        return true;
    }
    const std::string& error() const override { return t_.lastError(); }

private:
    DataTable& t_;
    int latF_, lonF_;
    std::vector<int> fields_;
};

// Whether a position can lie in a window: on the globe, with a longitude that orders.
bool Placeable(double lat, double lon) {
    return lat >= -90 && lat <= 90 && lon != kUndefined && !std::isnan(lon);
}

// Records held in memory: each a position and its values, put in the order a stable sort on
// latitude, then longitude, gives them (zero and minus zero compare equal).
struct HeldPositions {
    struct Position {
        double lat, lon;
        int32_t at;  // where its values are
    };
    size_t nf = 0;  // values a record
    std::vector<Position> positions;
    std::vector<double> values;

    void Sort() {
        // "Not a number" orders as the undefined value, as sort keys have it.
        auto key = [](double v) { return std::isnan(v) ? kUndefined : v; };
        std::sort(positions.begin(), positions.end(), [&key](const Position& a, const Position& b) {
            const double alat = key(a.lat), blat = key(b.lat), alon = key(a.lon), blon = key(b.lon);
            return alat < blat || (alat == blat && (alon < blon || (alon == blon && a.at < b.at)));
        });
    }
    int32_t Count() const { return static_cast<int32_t>(positions.size()); }
    // The position and values of the record at rank q.
    void Read(int32_t q, double& lat, double& lon, double* out) const {
        const Position& p = positions[static_cast<size_t>(q)];
        lat = p.lat;
        lon = p.lon;
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(size_t(p.at) * nf), nf, out);
    }
};

// A table of any order whose placeable records fit in memory: read once and put in the order a
// stable sort on latitude, then longitude, gives them (zero and minus zero compare equal), so
// that the sums add as they would over the sorted table.
class MemoryRecords final : public OtherRecords {
public:
    // Bytes held per record of a table with nf merged fields.
    static size_t RecordBytes(size_t nf) { return sizeof(HeldPositions::Position) + 8 * nf; }

    OpResult Load(DataTable& t, const std::vector<int>& fields, common::Progress& progress) {
        const int latF = t.latitudeField(), lonF = t.longitudeField();
        held_.nf = fields.size();
        const int32_t n = t.recordCount();
        progress.restart(n);
        std::vector<double> v(fields.size());
        for (int32_t j = 0; j < n; ++j) {
            if (j % kProgressStride == 0 && !progress.step(j)) return OpResult::Cancelled();
            double lat, lon;
            if (!t.getNumber(j, latF, lat) || !t.getNumber(j, lonF, lon))
                return OpResult::Failed(t.lastError());
            if (Reaches(lat, lon)) highest_ = std::max(highest_, lat);
            if (!Placeable(lat, lon)) continue;
            for (size_t k = 0; k < v.size(); ++k)
                if (!t.getNumber(j, fields[k], v[k])) return OpResult::Failed(t.lastError());
            held_.positions.push_back({lat, lon, held_.Count()});
            held_.values.insert(held_.values.end(), v.begin(), v.end());
        }
        held_.Sort();
        progress.step(n);
        return OpResult::Done();
    }
    int32_t Count() const override { return held_.Count(); }
    bool Read(int32_t j, double& lat, double& lon, double* values) override {
        held_.Read(j, lat, lon, values);
        return true;
    }
    bool HighestLatitude(double& lat) override {
        lat = highest_;
        return true;
    }
    const std::string& error() const override { return error_; }

private:
    HeldPositions held_;
    double highest_ = -HUGE_VAL;
    std::string error_;
};

// The other records near the active records of a chunk, held in latitude strips of a fixed
// global height, each strip in longitude order: a record's window is then a few binary
// searches instead of a scan of the whole latitude band. The other table is read once, in
// order; strips below the chunk's window are dropped, so memory follows the band, not the
// table. A strip, once reached, holds every record of its latitudes.
class StripBand {
public:
    struct Point {
        double lon, lat, x, y, z, cosLat;
        int32_t j;      // the record, for the order of the sums
        int32_t value;  // where its merged values begin in the strip's values
    };
    struct Strip {
        int64_t index = 0;
        std::vector<Point> points;
        std::vector<double> values;
        bool sorted = false;
    };

    StripBand(OtherRecords& records, size_t fieldCount, double h)
        : records_(records),
          // Any height is right; a quarter of the window's keeps the overhang small. Very
          // small radii share strips of a tenth of a millidegree rather than make countless.
          height_(std::max(h / 4, 1e-4)),
          pending_(fieldCount) {}

    int64_t StripOf(double lat) const {
        return static_cast<int64_t>(std::floor((std::clamp(lat, -90.0, 90.0) + 90) / height_));
    }

    // Reads the records up to strip kHi and drops the strips below kLo; false on a read
    // failure.
    bool Reach(int64_t kLo, int64_t kHi) {
        while (!strips_.empty() && strips_.front().index < kLo) strips_.pop_front();
        while (next_ < records_.Count()) {
            if (!havePending_) {
                if (!records_.Read(next_, pendingLat_, pendingLon_, pending_.data())) return false;
                havePending_ = true;
            }
            // Records off the globe, and undefined or unordered longitudes, lie in no window.
            if (!Placeable(pendingLat_, pendingLon_)) {
                havePending_ = false;
                ++next_;
                continue;
            }
            const int64_t k = StripOf(pendingLat_);
            if (k > kHi) break;
            if (k >= kLo) Add(k);
            havePending_ = false;
            ++next_;
        }
        for (Strip& s : strips_)
            if (!s.sorted && s.index <= kHi) {
                std::sort(s.points.begin(), s.points.end(), [](const Point& a, const Point& b) {
                    return a.lon < b.lon || (a.lon == b.lon && a.j < b.j);
                });
                s.sorted = true;
            }
        return true;
    }

    // The strips from kLo to kHi, in order (each sorted by Reach).
    template <class Fn>
    void ForStrips(int64_t kLo, int64_t kHi, Fn&& fn) const {
        auto it = std::lower_bound(strips_.begin(), strips_.end(), kLo,
                                   [](const Strip& s, int64_t k) { return s.index < k; });
        for (; it != strips_.end() && it->index <= kHi; ++it) fn(*it);
    }

    const std::string& error() const { return records_.error(); }

private:
    void Add(int64_t k) {
        if (strips_.empty() || strips_.back().index != k) {
            strips_.emplace_back();
            strips_.back().index = k;
        }
        Strip& s = strips_.back();
        const double phi = pendingLat_ * kRadiansPerDegree,
                     lambda = pendingLon_ * kRadiansPerDegree;
        const double c = std::cos(phi);
        s.points.push_back(Point{pendingLon_, pendingLat_, c * std::cos(lambda),
                                 c * std::sin(lambda), std::sin(phi), c, next_,
                                 static_cast<int32_t>(s.values.size())});
        s.values.insert(s.values.end(), pending_.begin(), pending_.end());
    }

    OtherRecords& records_;
    double height_;
    std::deque<Strip> strips_;
    int32_t next_ = 0;
    bool havePending_ = false;
    double pendingLat_ = 0, pendingLon_ = 0;
    std::vector<double> pending_;
};

// One active record of a chunk: its window and its own values (kUndefined for none).
struct ChunkRecord {
    bool placed = false;  // it has a position
    MergeWindow window;
    double cosLat = 0, x = 0, y = 0, z = 0;
};

struct Match {
    int32_t j;
    double w;
    const double* values;
};

// The other records that weigh on a record, in the other table's order, so that the sums add
// in the same order whatever the strips and the threads.
void Gather(const StripBand& band, const ChunkRecord& r, double a, double chord2, int method,
            std::vector<Match>& out) {
    out.clear();
    const MergeWindow& win = r.window;
    band.ForStrips(
        band.StripOf(win.lowLatitude), band.StripOf(win.highLatitude),
        [&](const StripBand::Strip& s) {
            auto visit = [&](const StripBand::Point* p, const StripBand::Point* end) {
                for (; p < end; ++p) {
                    if (!(p->lat >= win.lowLatitude && p->lat <= win.highLatitude)) continue;
                    // The chord between unit vectors only rules out records well outside the
                    // circle; the great-circle distance decides the rest, as it always did.
                    const double dx = p->x - r.x, dy = p->y - r.y, dz = p->z - r.z;
                    if (!(dx * dx + dy * dy + dz * dz <= chord2)) continue;
                    const double w =
                        MergeWeight(method, AngularDistance(win.latitude, win.longitude, r.cosLat,
                                                            p->lat, p->lon, p->cosLat) /
                                                a);
                    if (w != 0) out.push_back(Match{p->j, w, s.values.data() + p->value});
                }
            };
            const StripBand::Point* begin = s.points.data();
            const StripBand::Point* end = begin + s.points.size();
            auto lower = [&](double lon) {
                return std::lower_bound(
                    begin, end, lon, [](const StripBand::Point& p, double v) { return p.lon < v; });
            };
            auto upper = [&](double lon) {
                return std::upper_bound(
                    begin, end, lon, [](double v, const StripBand::Point& p) { return v < p.lon; });
            };
            if (win.lowLongitude == -HUGE_VAL) {
                visit(begin, end);
            } else if (win.wraps) {
                const StripBand::Point* from = lower(win.lowLongitude);
                visit(begin, std::min(upper(win.highLongitude), from));
                visit(from, end);
            } else {
                visit(lower(win.lowLongitude), upper(win.highLongitude));
            }
        });
    std::sort(out.begin(), out.end(), [](const Match& x, const Match& y) { return x.j < y.j; });
}

struct Accumulator {
    double sum = 0, weight = 0;
};

// The records merged onto, in latitude, longitude order: read a record at a time with its
// position and own values, each record's sums handed back once found.
class ActiveRecords {
public:
    virtual ~ActiveRecords() = default;
    virtual int32_t Count() const = 0;
    // Record q (asked in order); false on a read failure.
    virtual bool Read(int32_t q, double& lat, double& lon, double* own) = 0;
    // The sums of record q (asked in order; a sum of no weight leaves its field as it was).
    virtual bool Write(int32_t q, const Accumulator* sums) = 0;
    virtual const std::string& error() const = 0;
};

// The result table itself, its merged fields set record by record.
class TableActive final : public ActiveRecords {
public:
    TableActive(DataTable& t, const std::vector<std::pair<int, int>>& mapping)
        : t_(t), latF_(t.latitudeField()), lonF_(t.longitudeField()), mapping_(mapping) {}
    int32_t Count() const override { return t_.recordCount(); }
    bool Read(int32_t q, double& lat, double& lon, double* own) override {
        if (!t_.getNumber(q, latF_, lat) || !t_.getNumber(q, lonF_, lon)) return false;
        for (size_t k = 0; k < mapping_.size(); ++k)
            if (!t_.getNumber(q, mapping_[k].first, own[k])) return false;
        return true;
    }
    bool Write(int32_t q, const Accumulator* sums) override {
        for (size_t k = 0; k < mapping_.size(); ++k)
            if (sums[k].weight > 0 &&
                !t_.setNumber(q, mapping_[k].first, sums[k].sum / sums[k].weight))
                return false;
        return true;
    }
    const std::string& error() const override { return t_.lastError(); }

private:
    DataTable& t_;
    int latF_, lonF_;
    const std::vector<std::pair<int, int>>& mapping_;
};

// The active table read once into memory and searched in latitude, longitude order; the merged
// values are kept by record, to go into the result as each record is copied there.
class MemoryActive final : public ActiveRecords {
public:
    // Bytes held per record of a table with nf merged fields.
    static size_t RecordBytes(size_t nf) { return sizeof(HeldPositions::Position) + 17 * nf; }

    // `own[k]`: the active field of merged field k, or -1 for a new field. `ordered` tells
    // whether the table is in latitude, longitude order (as CheckLatLonOrder does).
    OpResult Load(DataTable& t, const std::vector<int>& own, bool& ordered,
                  common::Progress& progress) {
        ordered = false;
        const int latF = t.latitudeField(), lonF = t.longitudeField();
        if (latF < 0 || lonF < 0)
            return OpResult::Failed("the table has no latitude or no longitude field");
        const size_t nf = own.size();
        held_.nf = nf;
        const int32_t n = t.recordCount();
        progress.restart(n);
        held_.positions.resize(static_cast<size_t>(n));
        held_.values.resize(static_cast<size_t>(n) * nf);
        bool inOrder = true;
        for (int32_t i = 0; i < n; ++i) {
            if (i % kProgressStride == 0 && !progress.step(i)) return OpResult::Cancelled();
            double lat, lon;
            if (!t.getNumber(i, latF, lat) || !t.getNumber(i, lonF, lon))
                return OpResult::Failed(t.lastError());
            if (i > 0) {
                const HeldPositions::Position& prev = held_.positions[size_t(i) - 1];
                if (prev.lat > lat || (prev.lat == lat && prev.lon > lon)) inOrder = false;
            }
            held_.positions[size_t(i)] = {lat, lon, i};
            for (size_t k = 0; k < nf; ++k) {
                double v = kUndefined;
                if (own[k] >= 0 && !t.getNumber(i, own[k], v))
                    return OpResult::Failed(t.lastError());
                held_.values[size_t(i) * nf + k] = v;
            }
        }
        // Any order gives the same sums; this one keeps the other records at hand few at a time.
        if (!inOrder) held_.Sort();
        merged_.assign(static_cast<size_t>(n) * nf, kUndefined);
        has_.assign(static_cast<size_t>(n) * nf, 0);
        progress.step(n);
        ordered = inOrder;
        return OpResult::Done();
    }
    int32_t Count() const override { return held_.Count(); }
    bool Read(int32_t q, double& lat, double& lon, double* own) override {
        held_.Read(q, lat, lon, own);
        return true;
    }
    bool Write(int32_t q, const Accumulator* sums) override {
        const size_t at = size_t(held_.positions[static_cast<size_t>(q)].at) * held_.nf;
        for (size_t k = 0; k < held_.nf; ++k)
            if (sums[k].weight > 0) {
                merged_[at + k] = sums[k].sum / sums[k].weight;
                has_[at + k] = 1;
            }
        return true;
    }
    const std::string& error() const override { return error_; }

    // Sets the merged fields of active record `record`, now record `r` of the result.
    bool Put(DataTable& result, const std::vector<std::pair<int, int>>& mapping, int32_t r,
             int32_t record) const {
        const size_t at = size_t(record) * held_.nf;
        for (size_t k = 0; k < held_.nf; ++k)
            if (has_[at + k] && !result.setNumber(r, mapping[k].first, merged_[at + k]))
                return false;
        return true;
    }

private:
    HeldPositions held_;  // the records' own values
    std::vector<double> merged_;
    std::vector<uint8_t> has_;
    std::string error_;
};

OpResult RunMerge(ActiveRecords& active, OtherRecords& other, size_t nf, double a, int method,
                  int threads, common::Progress& progress) {
    if (!(a > 0)) return OpResult::Failed("the radius must be above 0");
    const double h = a * kDegreesPerRadian;
    const double w0 = MergeWeight(method, 0);
    // The squared chord of the radius with room for the rounding of the unit vectors; past a
    // radian the chord is not worth it.
    const double chord = 2 * std::sin(a / 2);
    const double chord2 = a < 1 ? chord * chord * (1 + 1e-6) + 1e-18 : HUGE_VAL;
    LongitudeHalfWidth halfWidth(a);
    StripBand band(other, nf, h);
    double highest;
    if (!other.HighestLatitude(highest)) return OpResult::Failed(other.error());

    common::WorkerPool pool(threads > 0 ? threads : common::UsefulThreads());
    std::vector<std::vector<Match>> scratch(static_cast<size_t>(pool.Threads()));
    constexpr int32_t kChunk = 8192;
    std::vector<ChunkRecord> chunk(kChunk);
    std::vector<Accumulator> acc(static_cast<size_t>(kChunk) * nf);
    std::vector<double> own(nf);

    const int32_t n = active.Count();
    progress.setInfo("Data Merge");
    progress.restart(n);
    bool beyond = false;  // the records from here on are left as they are
    for (int32_t c0 = 0; c0 < n && !beyond; c0 += kChunk) {
        if (!progress.step(c0)) return OpResult::Cancelled();
        int32_t count = std::min(kChunk, n - c0);
        // The chunk's positions, windows and own values, read in order.
        int64_t kLo = INT64_MAX, kHi = INT64_MIN;
        for (int32_t q = 0; q < count; ++q) {
            ChunkRecord& r = chunk[size_t(q)];
            double lat, lon;
            if (!active.Read(c0 + q, lat, lon, own.data())) return OpResult::Failed(active.error());
            r.placed = lat != kUndefined && lon != kUndefined;
            if (!r.placed) continue;
            if (!ComputeMergeWindow(lat, lon, h, halfWidth, r.window))
                return OpResult::Failed("no longitude window at latitude " + std::to_string(lat));
            if (!(highest >= r.window.lowLatitude)) {
                beyond = true;
                count = q;
                break;
            }
            const double phi = lat * kRadiansPerDegree, lambda = lon * kRadiansPerDegree;
            r.cosLat = std::cos(phi);
            r.x = r.cosLat * std::cos(lambda);
            r.y = r.cosLat * std::sin(lambda);
            r.z = std::sin(phi);
            kLo = std::min(kLo, band.StripOf(r.window.lowLatitude));
            kHi = std::max(kHi, band.StripOf(r.window.highLatitude));
            for (size_t k = 0; k < nf; ++k)
                acc[size_t(q) * nf + k] =
                    own[k] == kUndefined ? Accumulator{} : Accumulator{w0 * own[k], w0};
        }
        if (kLo > kHi) continue;  // no record of the chunk has a position
        if (!band.Reach(kLo, kHi)) return OpResult::Failed(band.error());

        // Each record's sums are its own, so the threads only share the band (read-only).
        const int64_t parts = std::min<int64_t>(pool.Threads() * 4, (count + 255) / 256);
        const bool ran = pool.RunOnWorkers(parts, [&](int64_t part, int worker) {
            std::vector<Match>& matches = scratch[size_t(worker)];
            for (int64_t q = common::PartStart(count, parts, part);
                 q < common::PartStart(count, parts, part + 1); ++q) {
                const ChunkRecord& r = chunk[size_t(q)];
                if (!r.placed) continue;
                Gather(band, r, a, chord2, method, matches);
                Accumulator* out = &acc[size_t(q) * nf];
                for (const Match& m : matches)
                    for (size_t k = 0; k < nf; ++k) {
                        const double v = m.values[k];
                        if (v == kUndefined) continue;
                        out[k].sum += m.w * v;
                        out[k].weight += m.w;
                    }
            }
        });
        if (!ran) return OpResult::Failed("the merge could not run");
        for (int32_t q = 0; q < count; ++q)
            if (chunk[size_t(q)].placed && !active.Write(c0 + q, &acc[size_t(q) * nf]))
                return OpResult::Failed(active.error());
    }
    progress.step(n);
    return OpResult::Done();
}

// The active table's records in latitude, longitude order into the result: copied as they are
// when already in order, else sorted; `copied(r, record)` runs after each.
OpResult CopyActive(DataTable& active, bool ordered, DataTable& result, const CopiedRecord& copied,
                    common::Progress& progress) {
    if (!ordered) {
        progress.setInfo("Sorting");
        return SortInto(active, result, *LatLonKeys(active), progress, common::kSorterDefaultBuffer,
                        copied);
    }
    const int32_t n = active.recordCount();
    progress.setInfo("Copying");
    progress.restart(n);
    std::string scratch, why;
    for (int32_t r = 0; r < n; ++r) {
        if (r % kProgressStride == 0 && !progress.step(r)) return OpResult::Cancelled();
        if (!CopyRecord(active, r, result, r, scratch, why)) return OpResult::Failed(why);
        if (copied && !copied(r, r)) return OpResult::Failed(result.lastError());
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

    if (other.latitudeField() < 0 || other.longitudeField() < 0)
        return OpResult::Failed("the table has no latitude or no longitude field");
    FieldList fields;
    std::vector<std::pair<int, int>> mapping;
    if (std::string why = MergeResultFields(active, other, parameters.fields, fields, mapping);
        !why.empty())
        return OpResult::Failed(why);
    auto result = DataTable::createTable(fields);
    if (!result) return OpResult::Failed("the result table cannot be made");
    const size_t nf = mapping.size();

    // Both tables in memory when they fit: each read once, the merged values set as the
    // active records are copied into the result.
    const uint64_t bytes =
        static_cast<uint64_t>(other.recordCount()) * MemoryRecords::RecordBytes(nf) +
        static_cast<uint64_t>(active.recordCount()) * MemoryActive::RecordBytes(nf);
    if (bytes <= parameters.memoryBytes) {
        // The other table is read beside the active one (unless they are one table), without
        // progress of its own: it is no larger than the memory allowed.
        progress.setInfo("Reading");
        MemoryRecords others;
        OpResult otherLoaded = OpResult::Done();
        common::NullProgress quiet;
        common::Lane<> reader;
        auto readOther = [&] { otherLoaded = others.Load(other, parameters.fields, quiet); };
        if (&other != &active) reader.Start(readOther);
        std::vector<int> own;
        for (const auto& m : mapping) own.push_back(m.first < active.fieldCount() ? m.first : -1);
        MemoryActive actives;
        bool ordered;
        OpResult loaded = actives.Load(active, own, ordered, progress);
        if (&other != &active)
            reader.Wait();
        else if (loaded.ok())
            readOther();
        if (!loaded.ok()) return loaded;
        if (!otherLoaded.ok()) return otherLoaded;
        OpResult merged =
            RunMerge(actives, others, nf, a, parameters.weighting, parameters.threads, progress);
        if (!merged.ok()) return merged;
        OpResult copied = CopyActive(
            active, ordered, *result,
            [&](int32_t r, int32_t record) { return actives.Put(*result, mapping, r, record); },
            progress);
        if (!copied.ok()) return copied;
        return TableResult(std::move(result));
    }

    // Else the other table in latitude, longitude order (itself or a sorted private copy) and
    // the result are read a record at a time.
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
    TableRecords others(sortedOther ? *sortedOther : other, parameters.fields);
    progress.setInfo("Checking Lat,Lon Order");
    check = CheckLatLonOrder(active, ordered, progress);
    if (!check.ok()) return check;
    OpResult copied = CopyActive(active, ordered, *result, {}, progress);
    if (!copied.ok()) return copied;
    TableActive actives(*result, mapping);
    OpResult merged =
        RunMerge(actives, others, nf, a, parameters.weighting, parameters.threads, progress);
    if (!merged.ok()) return merged;
    return TableResult(std::move(result));
}

}  // namespace orva::data
