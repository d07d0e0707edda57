#include "contour/contour_points.h"

#include <algorithm>
#include <optional>

#include "contour/contour_setup.h"
#include "data/data_defaults.h"
#include "data/data_table.h"
#include "data/field_list.h"
#include "data/record_store.h"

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

namespace {

// Records are read a chunk at a time: their texts in order (the tables are not shared between
// threads), then turned into numbers and points on every core, then handed over in order.
constexpr int32_t kChunkRecords = 8192;
constexpr int32_t kPieceRecords = 512;

// One field of the records of a chunk: its numbers, or for a text field the texts that give
// them (ends[i] is where record i's text ends in text).
struct ChunkField {
    const data::FieldDef* def = nullptr;
    bool text = false;
    std::vector<double> numbers;
    std::string chars;
    std::vector<size_t> ends;
    std::string scratch;

    void Start(const data::DataTable& table, int field) {
        def = &table.fields()[field];
        text = def->type == data::kText;
        numbers.clear();
        chars.clear();
        ends.clear();
    }
    bool Read(data::DataTable& table, int32_t record, int field) {
        if (!text) {
            double v;
            if (!table.getNumber(record, field, v)) return false;
            numbers.push_back(v);
            return true;
        }
        if (!table.getText(record, field, scratch)) return false;
        chars += scratch;
        ends.push_back(chars.size());
        return true;
    }
    double Number(size_t i) const {
        if (!text) return numbers[i];
        const size_t from = i == 0 ? 0 : ends[i - 1];
        return data::TextNumber(*def, std::string_view(chars).substr(from, ends[i] - from));
    }
};

}  // namespace

namespace {

// The texts or numbers of a chunk of records of one source.
struct Chunk {
    const PointSource* source = nullptr;
    int32_t begin = 0, got = 0;
    bool readError = false;
    ChunkField lat, lon, val;

    void Read(const PointSource& s, int32_t first) {
        source = &s;
        begin = first;
        const int32_t size = std::min(kChunkRecords, s.table->recordCount() - first);
        lat.Start(*s.table, s.latField);
        lon.Start(*s.table, s.lonField);
        val.Start(*s.table, s.valueField);
        readError = false;
        for (got = 0; got < size; ++got) {
            const int32_t r = first + got;
            if (!lat.Read(*s.table, r, s.latField) || !lon.Read(*s.table, r, s.lonField) ||
                !val.Read(*s.table, r, s.valueField)) {
                readError = true;
                break;
            }
        }
    }
};

}  // namespace

PointReader::Status PointReader::Read(const std::vector<PointSource>& sources,
                                      const PointSink& onPoint, common::Progress* progress,
                                      common::WorkerPool* pool) {
    common::Progress& p = common::OrNull(progress);
    int64_t done = 0;
    // Geographic rectangles beyond the 16-bit pixel range cannot be stored.
    if (rect_.left < -32768 || rect_.right > 32767 || rect_.top < -32768 || rect_.bottom > 32767) {
        error_ = "the rectangle lies beyond the pixel range";
        return Status::kReadError;
    }
    // The chunks in order: a source and its first record; false after the last.
    size_t source = 0;
    int32_t next = 0;
    auto nextChunk = [&](const PointSource*& s, int32_t& first) {
        while (source < sources.size() && next >= sources[source].table->recordCount()) {
            ++source;
            next = 0;
        }
        if (source == sources.size()) return false;
        s = &sources[source];
        first = next;
        next += kChunkRecords;
        return true;
    };
    // With a pool, the next chunk is read on a thread of its own while this one is worked out
    // and handed over.
    Chunk chunks[2];
    std::optional<common::WorkerLane> reading;
    if (pool) reading.emplace();
    auto finishReading = [&] {
        if (reading) reading->Wait();
    };
    std::vector<int> reasons;
    std::vector<DataPoint> points;
    const PointSource* s = nullptr;
    int32_t first = 0;
    bool have = nextChunk(s, first);
    if (have) chunks[0].Read(*s, first);
    for (int current = 0; have; current = 1 - current) {
        Chunk& c = chunks[current];
        Chunk& ahead = chunks[1 - current];
        have = !c.readError && nextChunk(s, first);
        if (have && reading) reading->Start([&ahead, s, first] { ahead.Read(*s, first); });
        reasons.resize(size_t(c.got));
        points.resize(size_t(c.got));
        auto classify = [&](int64_t piece) {
            const size_t from = size_t(piece) * kPieceRecords;
            const size_t to = std::min(size_t(c.got), from + kPieceRecords);
            for (size_t i = from; i < to; ++i)
                reasons[i] = Classify(c.lat.Number(i), c.lon.Number(i), c.val.Number(i), points[i]);
        };
        const int64_t pieces = (c.got + kPieceRecords - 1) / kPieceRecords;
        if (pool && pieces > 1) {
            pool->Run(pieces, classify);
        } else {
            for (int64_t piece = 0; piece < pieces; ++piece) classify(piece);
        }
        for (int32_t i = 0; i < c.got; ++i) {
            const int reason = reasons[size_t(i)];
            ++counts_[size_t(reason)];
            ++done;
            // While a table is read ahead, progress (which may let the windows repaint from
            // the tables) waits for the end of the chunk.
            if ((reason == kReasonOk && !onPoint(points[size_t(i)], *c.source, c.begin + i)) ||
                (!reading && (done & 1023) == 0 && !p.step(done))) {
                finishReading();
                return Status::kCancelled;
            }
        }
        if (c.readError) {
            error_ = c.source->table->lastError();
            return Status::kReadError;
        }
        if (have && reading) {
            finishReading();
            if (!p.step(done)) return Status::kCancelled;
        } else if (have) {
            ahead.Read(*s, first);
        }
    }
    if (!p.step(done)) return Status::kCancelled;
    return Status::kDone;
}

}  // namespace orva::contour
