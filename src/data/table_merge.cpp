#include "data/table_merge.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "common/parallel.h"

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

    StripBand(DataTable& t, int latF, int lonF, std::vector<int> fields, double h)
        : t_(t),
          latF_(latF),
          lonF_(lonF),
          fields_(std::move(fields)),
          // Any height is right; a quarter of the window's keeps the overhang small. Very
          // small radii share strips of a tenth of a millidegree rather than make countless.
          height_(std::max(h / 4, 1e-4)),
          pending_(fields_.size()) {}

    int64_t StripOf(double lat) const {
        return static_cast<int64_t>(std::floor((std::clamp(lat, -90.0, 90.0) + 90) / height_));
    }

    // Reads the records up to strip kHi and drops the strips below kLo; false on a read
    // failure.
    bool Reach(int64_t kLo, int64_t kHi) {
        while (!strips_.empty() && strips_.front().index < kLo) strips_.pop_front();
        while (next_ < t_.recordCount()) {
            if (!havePending_) {
                if (!t_.getNumber(next_, latF_, pendingLat_) ||
                    !t_.getNumber(next_, lonF_, pendingLon_))
                    return false;
                for (size_t k = 0; k < fields_.size(); ++k)
                    if (!t_.getNumber(next_, fields_[k], pending_[k])) return false;
                havePending_ = true;
            }
            // Records off the globe, and undefined or unordered longitudes, lie in no window.
            if (!(pendingLat_ >= -90 && pendingLat_ <= 90) || pendingLon_ == kUndefined ||
                std::isnan(pendingLon_)) {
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

    const std::string& error() const { return t_.lastError(); }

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

    DataTable& t_;
    int latF_, lonF_;
    std::vector<int> fields_;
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

OpResult RunMerge(DataTable& result, DataTable& other,
                  const std::vector<std::pair<int, int>>& mapping, double a, int method,
                  int threads, common::Progress& progress) {
    int rLat = result.latitudeField(), rLon = result.longitudeField();
    int oLat = other.latitudeField(), oLon = other.longitudeField();
    if (!(a > 0)) return OpResult::Failed("the radius must be above 0");
    if (rLat < 0 || rLon < 0 || oLat < 0 || oLon < 0)
        return OpResult::Failed("both tables need latitude and longitude fields");
    const double h = a * kDegreesPerRadian;
    const double w0 = MergeWeight(method, 0);
    // The squared chord of the radius with room for the rounding of the unit vectors; past a
    // radian the chord is not worth it.
    const double chord = 2 * std::sin(a / 2);
    const double chord2 = a < 1 ? chord * chord * (1 + 1e-6) + 1e-18 : HUGE_VAL;
    LongitudeHalfWidth halfWidth(a);
    std::vector<int> otherFields;
    for (const auto& m : mapping) otherFields.push_back(m.second);
    StripBand band(other, oLat, oLon, otherFields, h);
    const size_t nf = mapping.size();

    common::WorkerPool pool(threads > 0 ? threads : common::UsefulThreads());
    std::vector<std::vector<Match>> scratch(static_cast<size_t>(pool.Threads()));
    constexpr int32_t kChunk = 8192;
    std::vector<ChunkRecord> chunk(kChunk);
    std::vector<Accumulator> acc(static_cast<size_t>(kChunk) * nf);

    const int32_t n = result.recordCount();
    progress.setInfo("Data Merge");
    progress.restart(n);
    for (int32_t c0 = 0; c0 < n; c0 += kChunk) {
        if (!progress.step(c0)) return OpResult::Cancelled();
        const int32_t count = std::min(kChunk, n - c0);
        // The chunk's positions, windows and own values, read in order.
        int64_t kLo = INT64_MAX, kHi = INT64_MIN;
        for (int32_t q = 0; q < count; ++q) {
            const int32_t i = c0 + q;
            ChunkRecord& r = chunk[size_t(q)];
            double lat, lon;
            if (!result.getNumber(i, rLat, lat) || !result.getNumber(i, rLon, lon))
                return OpResult::Failed(result.lastError());
            r.placed = lat != kUndefined && lon != kUndefined;
            if (!r.placed) continue;
            if (!ComputeMergeWindow(lat, lon, h, halfWidth, r.window))
                return OpResult::Failed("no longitude window at latitude " + std::to_string(lat));
            const double phi = lat * kRadiansPerDegree, lambda = lon * kRadiansPerDegree;
            r.cosLat = std::cos(phi);
            r.x = r.cosLat * std::cos(lambda);
            r.y = r.cosLat * std::sin(lambda);
            r.z = std::sin(phi);
            kLo = std::min(kLo, band.StripOf(r.window.lowLatitude));
            kHi = std::max(kHi, band.StripOf(r.window.highLatitude));
            for (size_t k = 0; k < nf; ++k) {
                double v;
                if (!result.getNumber(i, mapping[k].first, v))
                    return OpResult::Failed(result.lastError());
                acc[size_t(q) * nf + k] = v == kUndefined ? Accumulator{} : Accumulator{w0 * v, w0};
            }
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
        for (int32_t q = 0; q < count; ++q) {
            if (!chunk[size_t(q)].placed) continue;
            for (size_t k = 0; k < nf; ++k) {
                const Accumulator& s = acc[size_t(q) * nf + k];
                if (s.weight > 0 && !result.setNumber(c0 + q, mapping[k].first, s.sum / s.weight))
                    return OpResult::Failed(result.lastError());
            }
        }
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

    OpResult merged =
        RunMerge(*result, o, mapping, a, parameters.weighting, parameters.threads, progress);
    if (!merged.ok()) return merged;
    return TableResult(std::move(result));
}

}  // namespace orva::data
