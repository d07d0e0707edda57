// orva-batch contour and grid: a contour setup file plotted onto a map from data files as the
// Plot button does, or the grid nodes it would draw from written as CSV.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch_command.h"
#include "batch_map.h"
#include "common/buffered_file.h"
#include "common/digits17.h"
#include "common/safe_save.h"
#include "common/parallel.h"
#include "contour/contour_file.h"
#include "contour/contour_plot.h"
#include "data/data_defaults.h"
#include "data_files.h"
#include "interrupt_progress.h"
#include "map/canvas.h"
#include "map/drawing_target.h"
#include "map/fill_pattern.h"
#include "map/map_file.h"

namespace orva::batch {
namespace {

using contour::ContourPlotResult;
using contour::ContourPlotStatus;

// What both commands read: the map, the data files and the setup.
struct ContourInputs {
    std::unique_ptr<map::MapImage> map;
    std::vector<std::unique_ptr<data::DataTable>> tables;
    contour::ContourSetup setup;
    std::optional<QRect> selection;
};

// The data files: every --data value, then any further words after the fixed ones.
std::vector<std::string> DataFiles(const Args& args, size_t fixed) {
    std::vector<std::string> files = args.Values("data");
    if (!files.empty())
        for (size_t i = fixed; i < args.Positional().size(); ++i) files.push_back(args.Positional()[i]);
    return files;
}

int ReadInputs(const char* command, const Args& args, size_t fixed, ContourInputs& in) {
    const auto& pos = args.Positional();
    const std::vector<std::string> files = DataFiles(args, fixed);
    if (files.empty()) return Usage(command, "--data FILE is required");
    if (auto sel = args.Value("select")) {
        auto v = ParseRealList(*sel, 4);
        if (!v) return Usage(command, "--select needs L,T,R,B");
        for (double d : *v)
            if (d < -100000 || d > 100000 || d != int(d)) return Usage(command, "--select needs whole pixels");
        in.selection = QRect(QPoint(int((*v)[0]), int((*v)[1])), QPoint(int((*v)[2]) - 1, int((*v)[3]) - 1));
    }
    int kind = 0;
    const int loaded = LoadMap(pos[0], in.map, kind);
    if (loaded == kNotMine) return Fail(pos[0] + " is not a map file this program reads");
    if (loaded != kExitOk) return loaded;
    if (!in.map->GetProjection()) return Fail(pos[0] + " has no projection");
    data::LoadDataDefaults();
    for (const std::string& f : files) {
        std::string why;
        auto t = OpenInput(f, why, nullptr, &args);
        if (!t) return Fail(why);
        in.tables.push_back(std::move(t));
    }
    // The first data file is the chosen document: the setup's field must be one of its own.
    data::DataTable* first = in.tables.front().get();
    std::string missing;  // the setup's field when the data file lacks it
    const auto result = contour::LoadContourSetup(
        in.setup, pos[1],
        [first, &missing](std::string_view name) {
            const bool has = first->findField(name) >= 0;
            if (!has) missing = name;
            return has;
        },
        in.map->GetKmPerPixel());
    if (result.status == contour::SetupFileStatus::kStopped) {
        // Said as a failure is, but the levels read so far are plotted.
        (void)Fail(pos[1] + ": loading stopped at L" + std::to_string(result.stoppedAtLevel) + ": " +
                   result.why);
    } else if (!result.ok()) {
        return Fail(pos[1] + ": " + result.why);
    }
    in.setup.allDatasets = args.Has("all");
    if (in.setup.valueField.empty() && !missing.empty())
        return Fail(files.front() + " has no field " + missing + ", the value field " + pos[1] + " names");
    if (in.setup.valueField.empty()) return Fail(pos[1] + " names no value field");
    return kExitOk;
}

contour::ContourPlotRequest Request(ContourInputs& in, common::Progress& progress) {
    contour::ContourPlotRequest rq;
    rq.setup = &in.setup;
    for (auto& t : in.tables) rq.tables.push_back(t.get());
    rq.chosen = rq.tables.front();
    rq.progress = &progress;
    rq.selection = in.selection;
    return rq;
}

int Failed(const ContourPlotResult& r) {
    if (r.status == ContourPlotStatus::kCancelled) return Cancelled();
    return Fail(r.why);
}

void PrintReasons(const ContourPlotResult& r) {
    for (int i = 0; i < contour::kReasonCount; ++i)
        std::printf("%s %lld\n", contour::PointReasonName(i), (long long)r.reasons[size_t(i)]);
}

int RunContour(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, With({"data", "fill-pattern", "select", "font", "text-colour"}, kReadOptions),
                            {"all"}, error);
    if (!args) return Usage("contour", error);
    if (args->Positional().size() < 3) return Usage("contour", "expected MAP, SETUP and OUT");
    const std::string out = args->Positional()[2];
    const int outKind = map::MapFile_KindForExtension(out);
    if (outKind != map::kMapFileO3m && outKind != map::kMapFileBmp && outKind != map::kMapFilePng)
        return Usage("contour", "OUT must end in .o3m, .bmp or .png");
    int pattern = map::FillPattern::kSolid;
    if (auto fill = args->Value("fill-pattern")) {
        auto v = ParseInteger(*fill);
        if (!v || !map::FillPattern::IsPattern(int(*v)))
            return Usage("contour", "--fill-pattern takes a pattern id 9265..9272");
        pattern = int(*v);
    }
    // OUT may be MAP itself: held from reading to saving.
    auto lock = LockForChange(out, error);
    if (!lock) return Fail(error);
    ContourInputs in;
    if (int rc = ReadInputs("contour", *args, 3, in); rc != kExitOk) return rc;
    // Marker values need fonts.
    if (in.setup.Style() == contour::kStyleMarkers && in.setup.valuesOn) EnsureGuiApplication();

    map::MapDrawingTarget target(*in.map);
    map::Canvas canvas;
    if (!canvas.SetTarget(&target)) return Fail("cannot draw on " + args->Positional()[0]);
    canvas.State() = map::PaintingState{};
    InterruptProgress progress("contour");
    contour::ContourPlotRequest rq = Request(in, progress);
    rq.canvas = &canvas;
    rq.fillPattern = pattern;
    rq.textColour = -1;  // unless given, values take their marker's colour
    // The marker values' font and colour, as the desktop takes them from its Text tool.
    if (auto f = args->Value("font")) {
        if (!EnsureGuiApplication()) return Fail("fonts are not available");
        if (!FontOption(*f, rq.textFont)) return Usage("contour", "--font takes FAMILY,PIXELS");
    }
    if (args->Has("text-colour"))
        if (int rc = ColourOption("contour", *args, "text-colour", *in.map, rq.textColour); rc != kExitOk)
            return rc;
    const ContourPlotResult r = contour::PlotContours(rq);
    canvas.Commit();
    canvas.ReleaseTarget();
    if (!r.ok()) return Failed(r);
    if (!map::MapFile_Write(*in.map, out, outKind)) return Fail("cannot write " + out);
    PrintReasons(r);
    if (!r.sparseGrid.empty()) Warn(r.sparseGrid);
    return kExitOk;
}

// The "x," that begins each node's line of a row, by column: the same in every row.
struct ColumnTexts {
    static constexpr size_t kWidth = 16;  // an int and a comma, padded
    std::vector<char> text;               // kWidth characters a column
    std::vector<uint8_t> length;

    void Make(const contour::GridFrame& f) {
        text.assign(size_t(f.columns) * kWidth, ' ');
        length.assign(size_t(f.columns), 0);
        for (int k = 0; k < f.columns; ++k) {
            char* at = &text[size_t(k) * kWidth];
            char* p = std::to_chars(at, at + kWidth - 1, f.x0 + k * f.sx).ptr;
            *p++ = ',';
            length[size_t(k)] = uint8_t(p - at);
        }
    }
};

// Appends "x,y,value" rows of one grid row: the value in 17 significant digits, as %.17g, or
// (exact) in the shortest form that reads back as the same number. Without nodes (an empty
// vector) every value is undefined.
void FormatRow(const contour::GridFrame& f, const ColumnTexts& columns, int y,
               const std::vector<contour::GridNode>& nodes, bool exact, std::string& text) {
    char yText[16];
    char* yEnd = std::to_chars(yText, yText + sizeof yText - 1, y).ptr;
    *yEnd++ = ',';
    const size_t yLength = size_t(yEnd - yText);
    // The most a line takes: "x," (padded), "y,", the room of a value and the line end.
    const size_t most = ColumnTexts::kWidth + sizeof yText + common::kDigits17Room + 1;
    const size_t start = text.size();
    text.resize(start + size_t(f.columns) * most);
    char* p = text.data() + start;
    for (int k = 0; k < f.columns; ++k) {
        std::memcpy(p, &columns.text[size_t(k) * ColumnTexts::kWidth], ColumnTexts::kWidth);
        p += columns.length[size_t(k)];
        std::memcpy(p, yText, sizeof yText);
        p += yLength;
        if (!nodes.empty() && nodes[size_t(k)].sides) {
            const double v = nodes[size_t(k)].sum;
            p = exact ? std::to_chars(p, p + common::kDigits17Room, v, std::chars_format::general).ptr
                      : common::WriteDigits17(p, v);
        }
        *p++ = '\n';
    }
    text.resize(size_t(p - text.data()));
}

// Grid rows on their way to the file: a batch of them is formatted on every core at once and
// written in order on a thread of its own, while the next batch is made.
class RowWriter {
public:
    RowWriter(common::BufferedFile& file, bool exact) : file_(file), exact_(exact) {}
    ~RowWriter() { Wait(); }

    // Takes a copy of the row's nodes (none: every value undefined); false once a write failed.
    bool Add(const contour::GridFrame& f, int y, const contour::GridRow* row) {
        if (columns_.length.empty()) columns_.Make(f);  // one frame a run
        frame_ = f;
        if (filling_.used == filling_.rows.size()) filling_.rows.emplace_back();
        Slot& s = filling_.rows[filling_.used++];
        s.y = y;
        if (row && row->hasData) s.nodes.assign(row->nodes.begin(), row->nodes.end());
        else s.nodes.clear();
        return filling_.used < kBatchRows || Send();
    }

    // Writes every row held and waits for the writing; false when the file refused a row.
    bool Finish() { return Send() && Wait(); }

    bool failed() {
        Wait();
        return failed_;
    }

private:
    static constexpr size_t kBatchRows = 64;
    struct Slot {
        int y = 0;
        std::vector<contour::GridNode> nodes;
        std::string text;
    };
    struct Batch {
        std::vector<Slot> rows;
        size_t used = 0;
    };

    // Hands the rows held to the writing (after the batch before them is written).
    bool Send() {
        if (!Wait()) return false;
        if (filling_.used == 0) return true;
        std::swap(filling_, sent_);
        filling_.used = 0;
        const contour::GridFrame f = frame_;
        writing_.Start([this, f] { return Write(f, sent_); });
        return !failed_;
    }

    bool Write(const contour::GridFrame& f, Batch& b) {
        const bool formatted = pool_.Run(int64_t(b.used), [&](int64_t i) {
            Slot& s = b.rows[size_t(i)];
            s.text.clear();
            FormatRow(f, columns_, s.y, s.nodes, exact_, s.text);
        });
        if (!formatted) return false;
        for (size_t i = 0; i < b.used; ++i) {
            const std::string& t = b.rows[i].text;
            if (file_.Write(t.data(), int64_t(t.size())) != int64_t(t.size())) return false;
        }
        b.used = 0;
        return true;
    }

    bool Wait() {
        if (writing_.Pending() && !writing_.Wait()) failed_ = true;
        return !failed_;
    }

    common::BufferedFile& file_;
    bool exact_;
    common::WorkerPool pool_;
    contour::GridFrame frame_;
    ColumnTexts columns_;
    Batch filling_, sent_;
    bool failed_ = false;
    common::Lane<bool> writing_;  // formats and writes the batch sent, true when written
};

int RunGrid(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, With({"data", "select"}, kReadOptions),
                            With({"all"}, kWriteFlags), error);
    if (!args) return Usage("grid", error);
    if (args->Positional().size() < 3) return Usage("grid", "expected MAP, SETUP and OUT.CSV");
    const std::string out = args->Positional()[2];
    // OUT may be one of the data files.
    auto lock = LockForChange(out, error);
    if (!lock) return Fail(error);
    ContourInputs in;
    if (int rc = ReadInputs("grid", *args, 3, in); rc != kExitOk) return rc;
    auto save = common::SafeSave::Begin(out);
    if (!save) return Fail("cannot write " + out);
    const std::string header = "x,y,value\n";
    if (save->File().Write(header.data(), int64_t(header.size())) != int64_t(header.size()))
        return Fail("cannot write " + out);
    RowWriter writer(save->File(), args->Has("exact"));
    int next = 0;  // the next frame row to write
    contour::GridFrame frame;
    InterruptProgress progress("grid");
    contour::ContourPlotRequest rq = Request(in, progress);
    const ContourPlotResult r = contour::GridContourData(
        rq, *in.map, [&](const contour::GridFrame& f, int index, const contour::GridRow& row) {
            frame = f;
            for (; next < index; ++next)
                if (!writer.Add(f, f.y0 + next * f.sy, nullptr)) return false;
            next = index + 1;
            return writer.Add(f, row.y, &row);
        });
    if (!r.ok()) return writer.failed() ? Fail("cannot write " + out) : Failed(r);
    // Rows no point reaches any more are undefined.
    for (; next < frame.rows; ++next)
        if (!writer.Add(frame, frame.y0 + next * frame.sy, nullptr)) break;
    if (!writer.Finish() || !save->Commit()) return Fail("cannot write " + out);
    PrintReasons(r);
    return kExitOk;
}

BatchRegistrar contourCommand{
    {"contour",
     "MAP SETUP.O3C OUT --data FILE... [--all] [--fill-pattern FILL] [--select L,T,R,B] "
     "[--font FAMILY,PIXELS] [--text-colour C] [--charset ansi|pc8|utf8]",
     "plot contour lines, filled bands or markers from data files as a contour setup says "
     "(--font, --text-colour: the markers' values; C: palette index or NAME,R,G,B)", 0,
     RunContour}};
BatchRegistrar gridCommand{{"grid",
                            "MAP SETUP.O3C OUT.CSV --data FILE... [--all] [--select L,T,R,B] "
                            "[--charset ansi|pc8|utf8] [--exact]",
                            "write the grid nodes a contour plot draws from as CSV (x,y,value; "
                            "values in 17 digits, or with --exact in the shortest form that reads "
                            "back the same)", 0,
                            RunGrid}};

}  // namespace
}  // namespace orva::batch
