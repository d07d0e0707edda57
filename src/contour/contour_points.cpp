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
// threads), then turned into numbers and points, chunks on every core at once, then handed
// over in order.
constexpr int32_t kChunkRecords = 8192;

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
// file's lines, each line split once for the three fields; with a reader for each worker of
// the pool (each of its own on the same file and line index), chunks are read on the pool.
struct TextSource {
    data::TextStore* store = nullptr;
    common::ReaderSet<data::TextStore> readers;  // none: the store itself reads, in order
    std::vector<data::RecordSpan> spans;         // by worker

    void Open(data::TextStore* text, common::WorkerPool* pool) {
        store = text;
        if (pool) readers.Open(pool->Threads(), [text] { return text->Reader(); });
        spans.resize(size_t(std::max(1, readers.size())));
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
    // The chunks in order: a source and its first record.
    struct ChunkStart {
        const PointSource* source;
        int32_t first;
    };
    std::vector<ChunkStart> starts;
    for (const PointSource& s : sources)
        for (int32_t first = 0; first < s.table->recordCount(); first += kChunkRecords)
            starts.push_back({&s, first});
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
        for (size_t i = 0; i < size_t(c.got); ++i)
            c.reasons[i] = Classify(c.lat.Number(i), c.lon.Number(i), c.val.Number(i), c.points[i]);
        c.classified = true;
    };
    // A chunk of a text file, read, split and worked out at once through `from`.
    auto readText = [&](Chunk& c, data::TextStore& from, data::RecordSpan& span) {
        const PointSource& s = *c.source;
        const int32_t first = c.begin;
        const int32_t size = std::min(kChunkRecords, s.table->recordCount() - first);
        c.reasons.resize(size_t(size));
        c.points.resize(size_t(size));
        const data::FieldDef* defs[3] = {&s.table->fields()[s.latField],
                                         &s.table->fields()[s.lonField],
                                         &s.table->fields()[s.valueField]};
        data::LineFields fields(from.delimiterByte(), from.qualifierByte(), from.charSet(),
                                {s.latField, s.lonField, s.valueField});
        int32_t at = 0;
        c.got = size;
        c.readError = false;
        c.error.clear();
        if (!from.ReadEachRecord(
                first, size, 512 * 1024, span,
                [&](int32_t r, std::string_view line) {
                    fields.Split(line);
                    const size_t i = size_t(r - first);
                    c.reasons[i] = Classify(data::TextNumber(*defs[0], fields.text(0)),
                                            data::TextNumber(*defs[1], fields.text(1)),
                                            data::TextNumber(*defs[2], fields.text(2)),
                                            c.points[i]);
                },
                at)) {
            c.got = at - first;
            c.readError = true;
            c.error = "record " + std::to_string(at + 1) + ": " + from.error();
        }
        c.classified = true;
    };
    // Each chunk is read in order on a thread of its own (the tables are not shared between
    // threads) and worked out on the pool; a text file with readers for the workers is read
    // on the pool too. Without a pool everything runs here, a chunk at a time.
    bool readFailed = false;  // the reading thread's: a chunk could not be read to its end
    common::OrderedPipeline<Chunk> chunks(
        int64_t(starts.size()),
        [&](int64_t i, Chunk& c) {
            if (readFailed) return false;
            const ChunkStart& at = starts[size_t(i)];
            c.source = at.source;
            c.begin = at.first;
            c.classified = false;
            TextSource* t = textOf(at.source);
            if (!t) c.Read(*at.source, at.first);
            else if (t->readers.empty()) readText(c, *t->store, t->spans[0]);
            readFailed = c.readError;
            return true;
        },
        [&](int64_t, Chunk& c, int worker) {
            if (c.classified) return true;
            if (TextSource* t = textOf(c.source))
                readText(c, t->readers[worker], t->spans[size_t(worker)]);
            else
                classify(c);
            return true;
        },
        common::PipelinePlan{pool, pool != nullptr, 0});
    const bool threaded = pool != nullptr;
    while (Chunk* next = chunks.Next()) {
        Chunk& c = *next;
        for (int32_t i = 0; i < c.got; ++i) {
            const int reason = c.reasons[size_t(i)];
            ++counts_[size_t(reason)];
            ++done;
            // While tables are read on another thread, progress (which may let the windows
            // repaint from the tables) waits for the end of the chunk.
            if ((reason == kReasonOk && !onPoint(c.points[size_t(i)], *c.source, c.begin + i)) ||
                (!threaded && (done & 1023) == 0 && !p.step(done)))
                return Status::kCancelled;
        }
        if (c.readError) {
            error_ = c.error.empty() ? c.source->table->lastError() : c.error;
            return Status::kReadError;
        }
        // Between chunks; the last one's step follows the loop.
        bool go = true;
        if (threaded && chunks.Index() + 1 < int64_t(starts.size()))
            chunks.Quiet([&] { go = p.step(done); });
        if (!go) return Status::kCancelled;
    }
    if (chunks.status() == common::PipelineCore::Status::kFailed) {
        error_ = "the points cannot be read";
        return Status::kReadError;
    }
    if (!p.step(done)) return Status::kCancelled;
    return Status::kDone;
}

}  // namespace orva::contour
