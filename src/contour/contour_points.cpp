#include "contour/contour_points.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "contour/contour_setup.h"
#include "data/data_defaults.h"
#include "data/data_table.h"
#include "data/field_list.h"
#include "data/record_store.h"
#include "data/text_store.h"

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

// The records of a chunk of one source: read, then turned into reasons and points.
struct Chunk {
    const PointSource* source = nullptr;
    int32_t begin = 0, got = 0;
    bool readError = false;
    std::string error;  // the reason of a read error of the table's text file
    bool classified = false;
    ChunkField lat, lon, val;
    std::vector<int> reasons;
    std::vector<DataPoint> points;

    // The texts or numbers of the records, through the table one cell at a time.
    void Read(const PointSource& s, int32_t first) {
        source = &s;
        begin = first;
        classified = false;
        error.clear();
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

// A table that is its delimited text file as it is: its records are read straight from the
// file's lines, in one part per reader (each of its own on the same file and line index, on
// the pool's threads), each line split once for the three fields.
struct TextSource {
    data::TextStore* store = nullptr;
    std::vector<std::unique_ptr<data::TextStore>> readers;  // none: the store itself reads
    std::vector<data::RecordSpan> spans;

    void Open(data::TextStore* text, common::WorkerPool* pool) {
        store = text;
        for (int t = 0; pool && pool->Threads() > 1 && t < pool->Threads(); ++t) {
            auto reader = text->Reader();
            if (!reader) {
                readers.clear();
                break;
            }
            readers.push_back(std::move(reader));
        }
        spans.resize(std::max<size_t>(1, readers.size()));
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
    // The sources that are plain text files, found before any reading starts.
    std::vector<TextSource> texts(sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
        if (data::TextStore* text = sources[i].table->plainTextStore()) texts[i].Open(text, pool);
    auto textOf = [&](const PointSource* s) -> TextSource* {
        TextSource& t = texts[size_t(s - sources.data())];
        return t.store ? &t : nullptr;
    };
    auto classify = [&](Chunk& c) {
        c.reasons.resize(size_t(c.got));
        c.points.resize(size_t(c.got));
        auto piece = [&](int64_t k) {
            const size_t from = size_t(k) * kPieceRecords;
            const size_t to = std::min(size_t(c.got), from + kPieceRecords);
            for (size_t i = from; i < to; ++i)
                c.reasons[i] = Classify(c.lat.Number(i), c.lon.Number(i), c.val.Number(i),
                                        c.points[i]);
        };
        const int64_t pieces = (c.got + kPieceRecords - 1) / kPieceRecords;
        if (pool && pieces > 1) {
            pool->Run(pieces, piece);
        } else {
            for (int64_t k = 0; k < pieces; ++k) piece(k);
        }
        c.classified = true;
    };
    // A chunk of a text file: its parts are read, split and worked out at once.
    auto readText = [&](Chunk& c, TextSource& t, const PointSource& s, int32_t first) {
        c.source = &s;
        c.begin = first;
        const int32_t size = std::min(kChunkRecords, s.table->recordCount() - first);
        c.reasons.resize(size_t(size));
        c.points.resize(size_t(size));
        const data::FieldDef* defs[3] = {&s.table->fields()[s.latField],
                                         &s.table->fields()[s.lonField],
                                         &s.table->fields()[s.valueField]};
        const size_t parts = t.spans.size();
        std::vector<int32_t> failed(parts, -1);
        std::vector<std::string> errors(parts);
        auto part = [&](int64_t k) {
            data::TextStore& from = t.readers.empty() ? *t.store : *t.readers[size_t(k)];
            data::LineFields fields(from.delimiterByte(), from.qualifierByte(), from.charSet(),
                                    {s.latField, s.lonField, s.valueField});
            const int32_t a = first + int32_t(int64_t(size) * k / int64_t(parts));
            const int32_t b = first + int32_t(int64_t(size) * (k + 1) / int64_t(parts));
            if (a == b) return;
            int32_t at = 0;
            if (!from.ReadEachRecord(
                    a, b - a, 512 * 1024, t.spans[size_t(k)],
                    [&](int32_t r, std::string_view line) {
                        fields.Split(line);
                        const size_t i = size_t(r - first);
                        c.reasons[i] = Classify(data::TextNumber(*defs[0], fields.text(0)),
                                                data::TextNumber(*defs[1], fields.text(1)),
                                                data::TextNumber(*defs[2], fields.text(2)),
                                                c.points[i]);
                    },
                    at)) {
                failed[size_t(k)] = at;
                errors[size_t(k)] = "record " + std::to_string(at + 1) + ": " + from.error();
            }
        };
        if (parts > 1) {
            pool->Run(int64_t(parts), part);
        } else {
            part(0);
        }
        c.got = size;
        c.readError = false;
        c.error.clear();
        for (size_t k = 0; k < parts; ++k)
            if (failed[k] >= 0) {
                c.got = failed[k] - first;
                c.readError = true;
                c.error = errors[k];
                break;
            }
        c.classified = true;
    };
    auto load = [&](Chunk& c, const PointSource& s, int32_t first) {
        if (TextSource* t = textOf(&s)) {
            readText(c, *t, s, first);
        } else {
            c.Read(s, first);
        }
    };
    // With a pool, the next chunk is read on a thread of its own while this one is worked out
    // and handed over.
    Chunk chunks[2];
    std::optional<common::Lane<>> reading;
    if (pool) reading.emplace();
    auto finishReading = [&] {
        if (reading) reading->Wait();
    };
    const PointSource* s = nullptr;
    int32_t first = 0;
    bool have = nextChunk(s, first);
    if (have) load(chunks[0], *s, first);
    for (int current = 0; have; current = 1 - current) {
        Chunk& c = chunks[current];
        Chunk& ahead = chunks[1 - current];
        have = !c.readError && nextChunk(s, first);
        // A text chunk ahead works on the pool, so it starts once this chunk has left it.
        const bool aheadOnPool = have && textOf(s) != nullptr;
        auto readAhead = [&] { reading->Start([&ahead, &load, s, first] { load(ahead, *s, first); }); };
        if (have && reading && !aheadOnPool) readAhead();
        if (!c.classified) classify(c);
        if (have && reading && aheadOnPool) readAhead();
        for (int32_t i = 0; i < c.got; ++i) {
            const int reason = c.reasons[size_t(i)];
            ++counts_[size_t(reason)];
            ++done;
            // While a table is read ahead, progress (which may let the windows repaint from
            // the tables) waits for the end of the chunk.
            if ((reason == kReasonOk && !onPoint(c.points[size_t(i)], *c.source, c.begin + i)) ||
                (!reading && (done & 1023) == 0 && !p.step(done))) {
                finishReading();
                return Status::kCancelled;
            }
        }
        if (c.readError) {
            error_ = c.error.empty() ? c.source->table->lastError() : c.error;
            return Status::kReadError;
        }
        if (have && reading) {
            finishReading();
            if (!p.step(done)) return Status::kCancelled;
        } else if (have) {
            load(ahead, *s, first);
        }
    }
    if (!p.step(done)) return Status::kCancelled;
    return Status::kDone;
}

}  // namespace orva::contour
