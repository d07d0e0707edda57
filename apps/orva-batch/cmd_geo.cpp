// orva-batch geography: building and dumping World Data Bank II databases, and plotting
// geography, grid lines, line files and text files onto maps through the plot job.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QFont>

#include "batch_command.h"
#include "common/buffered_file.h"
#include "common/terminal_progress.h"
#include "data_files.h"
#include "exchange/vector_selection.h"
#include "exchange/vector_plot.h"
#include "geo/grid_lines.h"
#include "geo/line_file.h"
#include "geo/plot_job.h"
#include "geo/wdb_builder.h"
#include "geo/wdb_choice.h"
#include "geo/wdb_file.h"
#include "geo/wdb_plot.h"
#include "batch_map.h"
#include "map/canvas.h"
#include "map/drawing_target.h"
#include "map/fill_pattern.h"
#include "map/line_style.h"
#include "map/map_file.h"

namespace orva::batch {
namespace {

using namespace orva::geo;
using namespace orva::map;

// The options every plot command shares.
constexpr std::string_view kPlotValued[] = {"style", "colour", "select", "fill", "text-colour", "font",
                                            "categories", "lat", "lat-every", "lon", "lon-every"};

// A map loaded for plotting, the canvas on it, and where it goes afterwards.
class PlotSession {
public:
    // Keeps a reference to `args`, not a copy, so the parsed arguments must outlive the session.
    // The plot commands declare them first for that reason.
    PlotSession(std::string command, const Args& args) : command_(std::move(command)), args_(args) {}
    // Covers the early returns that leave a command without reaching Finish. After Finish the
    // target is released a second time.
    ~PlotSession() { canvas_.ReleaseTarget(); }

    // Loads MAP, checks OUT and --select; answers kExitOk or the exit code already reported.
    int Open(const std::string& in, const std::string& out) {
        out_ = out;
        // The format follows from the extension of OUT and is settled before anything is read. It
        // is kept for Finish, which writes in this format.
        kind_ = MapFile_KindForExtension(out);
        if (kind_ != kMapFileO3m && kind_ != kMapFileBmp && kind_ != kMapFilePng)
            return Usage(command_, "OUT must end in .o3m, .bmp or .png");
        // OUT may be MAP itself: held from reading to saving, so no other edit is lost.
        std::string why;
        lock_ = LockForChange(out, why);
        if (!lock_) return Fail(why);
        // The opened file is discarded at once. The test exists to tell a file that cannot be
        // opened from one that is not a map.
        if (!common::BufferedFile::Open(in, common::BufferedFile::kRead)) return Fail("cannot open " + in);
        if (MapFile_Sniff(in) == kMapFileUnknown) return Fail(in + " is not a map file this program reads");
        map_ = MapFile_Read(in);
        if (!map_) return Fail("cannot read the map " + in);
        // Geography is placed through the map's projection, so a map without one is refused here
        // and the plot commands need not check again.
        if (!map_->GetProjection()) return Fail(in + " has no projection to plot through");
        if (auto s = args_.Value("select")) {
            auto v = ParseRealList(*s, 4);
            if (!v) return Usage(command_, "--select takes L,T,R,B");
            // The range test stands first, so a number beyond it is refused before int(d) is
            // evaluated. The comparison with int(d) then refuses fractions such as 10.5. The
            // limits also keep the differences below small enough for an int.
            for (double d : *v)
                if (d < -100000 || d > 100000 || d != int(d)) return Usage(command_, "--select takes whole pixels");
            const int l = int((*v)[0]), t = int((*v)[1]), right = int((*v)[2]), bottom = int((*v)[3]);
            // R and B lie just outside the box: 10,20,110,70 gives a width of 100 and a height of
            // 50, that is columns 10 to 109. A box given from right to left is turned round, and
            // the part off the map is cut away. If nothing remains, as with L equal to R, the
            // command fails.
            const QRect r = QRect(l, t, right - l, bottom - t).normalized() & map_->Bounds();
            if (r.isEmpty()) return Fail("the selection lies outside the map");
            selection_ = r;
        }
        // The target draws straight into the loaded map, so the plot changes the image that Finish
        // later writes.
        target_ = std::make_unique<MapDrawingTarget>(*map_);
        Canvas& canvas = canvas_;
        if (!canvas.SetTarget(target_.get())) return Fail("cannot draw on " + in);
        // Plotting starts from the default painting state and with no clip. The selection is not
        // set as a clip here; it travels to the plot job through Setup.
        canvas.State() = PaintingState{};
        canvas.SetClip(std::nullopt);
        return kExitOk;
    }

    // A colour option: a palette index of the map, or NAME,R,G,B found by colour or added.
    int Colour(std::string_view option, int& index) {
        // Dereferences the map, so it may be called only after Open has succeeded.
        return ColourOption(command_, args_, option, *map_, index);
    }

    // Reads an option that must be present, as a whole number from `first` to `last`, both
    // included. `style` is written only on success, so a default in it survives an error. For an
    // optional style the caller has to test Has first, as plot-vector does for --fill.
    int Style(std::string_view option, int first, int last, int& style) {
        auto text = args_.Value(option);
        if (!text) return Usage(command_, "--" + std::string(option) + " is needed");
        auto v = ParseInteger(*text);
        if (!v || *v < first || *v > last)
            return Usage(command_, "--" + std::string(option) + " takes a command id " + std::to_string(first) +
                                       " to " + std::to_string(last));
        style = int(*v);
        return kExitOk;
    }

    // Bundles what a plot job needs. It holds plain pointers to the session's canvas and to the
    // caller's progress, so both must live until the plot call returns. An absent selection is
    // passed on as absent.
    PlotSetup Setup(common::Progress* progress) {
        PlotSetup s;
        s.canvas = &canvas_;
        s.progress = progress;
        s.selection = selection_;
        s.flushMilliseconds = 0;
        return s;
    }

    // The step that writes OUT, called last by the plot commands. One that returns earlier leaves
    // OUT as it was. The canvas lets go of its target before the map is written.
    int Finish() {
        canvas_.ReleaseTarget();
        if (!MapFile_Write(*map_, out_, kind_)) return Fail("cannot write " + out_);
        return kExitOk;
    }

    MapImage& Map() { return *map_; }
    const std::optional<QRect>& Selection() const { return selection_; }

private:
    std::string command_;
    const Args& args_;
    std::string out_;
    int kind_ = 0;
    // Set in Open and held as long as the session lives, so it still covers the writing in Finish.
    std::optional<common::FileLock> lock_;
    // The order of the members matters: the target refers to the map and the canvas to the target.
    // Members are destroyed in reverse order, so the canvas goes first and the map last.
    std::unique_ptr<MapImage> map_;
    std::unique_ptr<MapDrawingTarget> target_;
    std::optional<QRect> selection_;
    // The command's canvas, on the map while it plots.
    Canvas canvas_;
};

// Parses the words with the shared plot options plus the command's own in `extra`, and checks the
// number of file names. On nullopt the error has been reported and `rc` holds the exit code to
// return; on success `rc` is left alone. The shared list is the same for all plot commands, so an
// option is accepted here even if the command does not read it.
std::optional<Args> ParsePlotArgs(const std::string& command, const std::vector<std::string>& words,
                                  size_t positional, int& rc, std::vector<std::string_view> extra = {}) {
    std::string error;
    std::vector<std::string_view> valued(std::begin(kPlotValued), std::end(kPlotValued));
    valued.insert(valued.end(), extra.begin(), extra.end());
    auto args = Args::Parse(words, valued, {}, error);
    if (!args) {
        rc = Usage(command, error);
        return std::nullopt;
    }
    if (args->Positional().size() != positional) {
        rc = Usage(command, "expected " + std::to_string(positional) + " file names");
        return std::nullopt;
    }
    return args;
}

// Turns a plot result into an exit code. Any outcome but Failed gives kExitOk, and the caller then
// goes on to Finish and writes OUT.
int Outcome(PlotOutcome o, const std::string& what) {
    if (o == PlotOutcome::Failed) return Fail("cannot plot " + what);
    return kExitOk;
}

// --- plot-geography ---

int RunPlotGeography(const std::vector<std::string>& words) {
    // The categories are resolved before the map is opened, so a misspelt name costs no loading.
    // The database is checked against the map before plotting, and the map is written only if the
    // plot did not fail.
    int rc = kExitOk;
    auto args = ParsePlotArgs("plot-geography", words, 3, rc);
    if (!args) return rc;
    auto cats = args->Value("categories");
    if (!cats) return Usage("plot-geography", "--categories is needed");
    uint32_t selected = 0;
    if (*cats == "all") {
        selected = kWdbPlottableLayers;
    } else {
        size_t start = 0;
        // For "Major Coasts, International Borders" the comma is at 12, so the first name is
        // characters 0 to 11 and the next search starts at 13; trimming removes the blank after
        // the comma. `start` may equal the length, so a trailing comma still leads to one more
        // lookup, with an empty name.
        while (start <= cats->size()) {
            size_t comma = cats->find(',', start);
            std::string name = cats->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            common::TrimText(name);
            const WdbCategory* c = WdbFindCategory(name);
            if (!c) return Usage("plot-geography", "unknown category \"" + name + "\"");
            // The masks are combined with OR, so naming a category twice changes nothing.
            selected |= c->mask;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    PlotSession session("plot-geography", *args);
    if ((rc = session.Open(args->Positional()[0], args->Positional()[2])) != kExitOk) return rc;
    int style = 0, colour = 0;
    if ((rc = session.Style("style", LineStyle::kFirst, LineStyle::kLast, style)) != kExitOk) return rc;
    // Style checks just the range of the id. The id that stands for no line is turned away here,
    // before the database is opened.
    if (style == LineStyle::kNone) return Fail("\"No lines\" plots nothing");
    if ((rc = session.Colour("colour", colour)) != kExitOk) return rc;
    std::string path = WdbResolveName(args->Positional()[1]);
    // The choice depends on the map and the selection, so it has to follow Open. It replaces the
    // path resolved above, and the note on what was taken goes to stderr.
    if (args->Positional()[1] == "auto") {
        auto choice = WdbChooseForMap(session.Map(), session.Selection());
        if (!choice) return Fail("no world database is installed to choose from");
        path = choice->path;
        std::fprintf(stderr, "plot-geography: auto took %s (a pixel of the map is about %.3g km)\n",
                     choice->world->name, choice->pixelKm);
    }
    WdbDatabase db;
    if (!db.Open(path)) return Fail("Bad or missing WDB database file: " + path);
    WdbAvailability avail;
    // Two different misses get their own messages: the area has no cells in the database at all,
    // or it has cells but none of the wanted layers. One wanted layer with data is enough to go
    // on.
    if (!WdbAvailabilityScan(db, session.Map(), session.Selection(), avail) || avail.totalCells == 0)
        return Fail("the map's area has no cells of the database");
    if (!(avail.layers & selected)) return Fail("none of the categories has data under the map");
    common::TerminalProgress progress("plot-geography");
    if ((rc = Outcome(WdbPlot(db, selected, style, colour, session.Setup(&progress)), "the geography")) != kExitOk)
        return rc;
    return session.Finish();
}

// --- plot-grid ---

int RunPlotGrid(const std::vector<std::string>& words) {
    int rc = kExitOk;
    auto args = ParsePlotArgs("plot-grid", words, 2, rc);
    if (!args) return rc;
    // The table below ties each option to its selection bit and to the field of `grid` that
    // receives its value, so one loop can read the four. Its pointers refer to this local object,
    // which must stay where it is.
    GridSettings grid;
    struct Family {
        const char* option;
        unsigned bit;
        double* value;
    } families[] = {{"lat", kGridOneLatitude, &grid.lat},
                    {"lat-every", kGridLatitudes, &grid.latInt},
                    {"lon", kGridOneLongitude, &grid.lon},
                    {"lon-every", kGridLongitudes, &grid.lonInt}};
    for (const Family& f : families) {
        auto text = args->Value(f.option);
        if (!text) continue;
        auto v = ParseReal(*text);
        if (!v) return Usage("plot-grid", std::string("--") + f.option + " takes degrees");
        *f.value = *v;
        // The bit records that the option was given, apart from its value. That is how --lat 0
        // selects the equator, although 0 might look like nothing given.
        grid.select |= f.bit;
    }
    if (!grid.select) return Usage("plot-grid", "give at least one of --lat, --lat-every, --lon, --lon-every");
    std::string why;
    // The values are in degrees, and 1.0 / 3600.0 of a degree is one second of arc. The check runs
    // before the map is loaded.
    if (!GridValuesValid(grid, 1.0 / 3600.0, why)) return Usage("plot-grid", why);
    PlotSession session("plot-grid", *args);
    if ((rc = session.Open(args->Positional()[0], args->Positional()[1])) != kExitOk) return rc;
    // The style and the colour are stored directly in `grid`, which PlotGridLines then takes as a
    // whole.
    if ((rc = session.Style("style", LineStyle::kFirst, LineStyle::kLast, grid.lineStyle)) != kExitOk) return rc;
    if (grid.lineStyle == LineStyle::kNone) return Fail("\"No lines\" plots nothing");
    if ((rc = session.Colour("colour", grid.colour)) != kExitOk) return rc;
    common::TerminalProgress progress("plot-grid");
    if ((rc = Outcome(PlotGridLines(grid, session.Setup(&progress)), "the grid lines")) != kExitOk) return rc;
    return session.Finish();
}

// --- plot-lines, plot-labels ---

int RunPlotLines(const std::vector<std::string>& words) {
    // The file names are MAP, FILE and OUT, in that order, so the session gets positions 0 and 2
    // and the line file is position 1.
    int rc = kExitOk;
    auto args = ParsePlotArgs("plot-lines", words, 3, rc);
    if (!args) return rc;
    PlotSession session("plot-lines", *args);
    if ((rc = session.Open(args->Positional()[0], args->Positional()[2])) != kExitOk) return rc;
    int style = 0, colour = 0;
    if ((rc = session.Style("style", LineStyle::kFirst, LineStyle::kLast, style)) != kExitOk) return rc;
    if (style == LineStyle::kNone) return Fail("\"No lines\" plots nothing");
    if ((rc = session.Colour("colour", colour)) != kExitOk) return rc;
    const std::string& file = args->Positional()[1];
    // A trial opening, so that a missing line file gets its own message instead of the general one
    // from Outcome.
    if (!common::BufferedFile::Open(file, common::BufferedFile::kRead)) return Fail("cannot open " + file);
    common::TerminalProgress progress("plot-lines");
    if ((rc = Outcome(PlotLineFile(file, style, colour, session.Setup(&progress)), file)) != kExitOk) return rc;
    return session.Finish();
}

int RunPlotLabels(const std::vector<std::string>& words) {
    int rc = kExitOk;
    auto args = ParsePlotArgs("plot-labels", words, 3, rc);
    if (!args) return rc;
    // Qt needs a GUI application object before fonts can be used, so this precedes the QFont below
    // and the drawing of the labels.
    if (!EnsureGuiApplication()) return Fail("fonts are not available");
    PlotSession session("plot-labels", *args);
    if ((rc = session.Open(args->Positional()[0], args->Positional()[2])) != kExitOk) return rc;
    LabelStyle label;
    // Fill, marker colour and text colour are all required here, unlike in plot-vector, where the
    // last two can fall back to the line colour.
    if ((rc = session.Style("fill", FillPattern::kFirst, FillPattern::kLast, label.fillPattern)) != kExitOk) return rc;
    if ((rc = session.Colour("colour", label.fillColour)) != kExitOk) return rc;
    if ((rc = session.Colour("text-colour", label.textColour)) != kExitOk) return rc;
    // The font is optional. Without it the label style keeps the font it was constructed with.
    if (auto f = args->Value("font")) {
        QFont font;
        if (!FontOption(*f, font)) return Usage("plot-labels", "--font takes FAMILY,PIXELS");
        label.font = font;
    }
    const std::string& file = args->Positional()[1];
    if (!common::BufferedFile::Open(file, common::BufferedFile::kRead)) return Fail("cannot open " + file);
    common::TerminalProgress progress("plot-labels");
    if ((rc = Outcome(PlotTextFile(file, label, session.Setup(&progress)), file)) != kExitOk) return rc;
    return session.Finish();
}

// --- plot-vector ---

int RunPlotVector(const std::vector<std::string>& words) {
    // One style serves lines, outlines and point markers. The line style and colour are required;
    // the marker's settings start from defaults, which the options then replace.
    int rc = kExitOk;
    auto args = ParsePlotArgs("plot-vector", words, 3, rc, {"layer", "where", "label", "charset", "fill-colour"});
    if (!args) return rc;
    std::string why;
    int charSet = 0;
    if (!CharSetArg(*args, charSet, why)) return Usage("plot-vector", why);
    // The GUI application is set up only when text may be drawn, so a plot of plain lines or
    // markers also works where fonts are not available.
    const bool text = args->Has("label") || args->Has("font");
    if (text && !EnsureGuiApplication()) return Fail("fonts are not available");
    PlotSession session("plot-vector", *args);
    if ((rc = session.Open(args->Positional()[0], args->Positional()[2])) != kExitOk) return rc;
    exchange::VectorPlotStyle style;
    if ((rc = session.Style("style", LineStyle::kFirst, LineStyle::kLast, style.lineStyle)) != kExitOk) return rc;
    if ((rc = session.Colour("colour", style.lineColour)) != kExitOk) return rc;
    // Markers are solid unless --fill says otherwise. Has must be tested before Style, which
    // treats a missing option as an error.
    style.marker.fillPattern = FillPattern::kSolid;
    if (args->Has("fill") &&
        (rc = session.Style("fill", FillPattern::kFirst, FillPattern::kLast, style.marker.fillPattern)) != kExitOk)
        return rc;
    // Must follow the reading of --colour, whose index it copies as the default. With --colour 5
    // and no --fill-colour the markers are filled with 5 too; the text colour below works in the
    // same way.
    style.marker.fillColour = style.lineColour;
    if (args->Has("fill-colour") && (rc = session.Colour("fill-colour", style.marker.fillColour)) != kExitOk)
        return rc;
    style.marker.textColour = style.lineColour;
    if (args->Has("text-colour") && (rc = session.Colour("text-colour", style.marker.textColour)) != kExitOk)
        return rc;
    if (auto f = args->Value("font")) {
        QFont font;
        if (!FontOption(*f, font)) return Usage("plot-vector", "--font takes FAMILY,PIXELS");
        style.marker.font = font;
    }
    // Stays in scope until PlotVectorFile returns, because the plot reads from its Source().
    // Options that were not given go into Select as empty strings.
    exchange::VectorSelection selection;
    if (!selection.Select(args->Positional()[1],
                          {args->Value("layer").value_or(""), args->Value("where").value_or(""),
                           args->Value("label").value_or(""), charSet},
                          why))
        return Fail(why);
    common::TerminalProgress progress("plot-vector");
    exchange::VectorPlotReport report;
    if ((rc = Outcome(exchange::PlotVectorFile(selection.Source(), style, session.Setup(&progress), &report),
                      args->Positional()[1])) != kExitOk)
        return rc;
    // Features left out for this reason do not make the command fail. The rest of the plot is kept
    // and written.
    if (report.untransformed > 0)
        Warn(args->Positional()[1] + ": " + std::to_string(report.untransformed) +
             " features left out: PROJ could not transform their coordinates");
    return session.Finish();
}

// --- wdb-build, wdb-dump ---

int RunWdbBuild(const std::vector<std::string>& words) {
    // Feeds the input files to one builder and writes the database at the end. An input that
    // cannot be added ends the command before Write, so OUT is not written from a part of the
    // inputs.
    std::string error;
    auto args = Args::Parse(words, {"shorelines", "borders", "rivers", "segments"}, {}, error);
    if (!args) return Usage("wdb-build", error);
    if (args->Positional().size() != 1) return Usage("wdb-build", "expected OUT");
    WdbBuilder builder;
    common::TerminalProgress progress("wdb-build");
    bool any = false;
    for (const auto& [name, value] : args->Options()) {
        any = true;
        // Parse accepts just four option names, so the last branch can only be "rivers". An option
        // added to that list without a branch here would be read as a rivers file.
        bool ok = name == "segments"
                      ? builder.AddSegmentsFile(value, error, &progress)
                      : builder.AddGshhsFile(value,
                                             name == "shorelines" ? WdbSourceKind::Shorelines
                                             : name == "borders"  ? WdbSourceKind::Borders
                                                                  : WdbSourceKind::Rivers,
                                             error, &progress);
        if (!ok) return Fail(error);
    }
    // Parse does not demand an input option, so a command line with OUT alone gets this far and is
    // stopped before an empty database is written.
    if (!any) return Usage("wdb-build", "give at least one input file");
    WdbBuildReport report;
    if (!builder.Write(args->Positional()[0], report, error)) return Fail(error);
    // The casts make the arguments match %lld, whatever integer type the report uses.
    std::printf("%lld polylines, %lld points, %lld blocks written\n", (long long)report.polylines,
                (long long)report.points, (long long)report.blocks);
    if (report.skipped)
        std::printf("%lld polylines skipped: their level has no layer\n", (long long)report.skipped);
    for (const std::string& t : report.thinned) std::printf("thinned: %s\n", t.c_str());
    return kExitOk;
}

// Checks the options, then prints one line for each point that the cell reader delivers, cell by
// cell in rising order.
int RunWdbDump(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, {"cell", "layers", "threshold"}, {}, error);
    if (!args) return Usage("wdb-dump", error);
    if (args->Positional().size() != 1) return Usage("wdb-dump", "expected WDB");
    std::optional<int> only;
    if (auto c = args->Value("cell")) {
        auto v = ParseInteger(*c);
        // The upper end is tested against kWdbCells, but the message spells it out as 647, so both
        // must be kept in step.
        if (!v || *v < 0 || *v >= kWdbCells) return Usage("wdb-dump", "--cell takes 0 to 647");
        only = int(*v);
    }
    uint32_t layers = kWdbPlottableLayers;
    if (auto m = args->Value("layers")) {
        auto v = ParseInteger(*m);
        // The limit is the largest 32-bit value, so the cast below loses no bits. The threshold
        // further down is held to 65535 for its 16 bits in the same way.
        if (!v || *v < 0 || *v > 0xFFFFFFFFLL) return Usage("wdb-dump", "--layers takes a 32-bit mask");
        layers = uint32_t(*v);
    }
    uint16_t threshold = 0;
    if (auto t = args->Value("threshold")) {
        auto v = ParseInteger(*t);
        if (!v || *v < 0 || *v > 65535) return Usage("wdb-dump", "--threshold takes 0 to 65535 seconds");
        threshold = uint16_t(*v);
    }
    const std::string path = WdbResolveName(args->Positional()[0]);
    WdbDatabase db;
    if (!db.Open(path)) return Fail("Bad or missing WDB database file: " + path);
    WdbCellReader reader(db, layers);
    reader.SetThreshold(threshold);
    // A buffer of 65536 bytes with full buffering, so that the many short lines go out in large
    // blocks rather than one by one.
    std::vector<char> out(1 << 16);
    std::setvbuf(stdout, out.data(), _IOFBF, out.size());
    // With --cell 5 both ends are 5 and the loop runs once. Without it the loop goes from 0 to
    // kWdbCells - 1.
    for (int cell = only.value_or(0); cell <= only.value_or(kWdbCells - 1); ++cell) {
        // A cell that the reader does not start is passed over without a message, so --cell on
        // such a cell prints nothing and still ends with kExitOk.
        if (!reader.StartCell(cell)) continue;
        WdbPoint p;
        while (reader.NextPoint(p)) std::printf("%d %d %d %d\n", cell, int(p.lat), int(p.lon), p.pen);
    }
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return kExitOk;
}

// The option names in these usage texts repeat those in kPlotValued and must be changed along with
// it.
BatchRegistrar r1{{"plot-geography",
                   "MAP WDB OUT --categories \"Major Coasts,International Borders,…\"|all --style STYLE "
                   "--colour C [--select L,T,R,B]",
                   "plot World Data Bank II categories onto a map (C: palette index or NAME,R,G,B; "
                   "WDB may name world-crude … world-full of the program's share folder, or be auto: "
                   "the one that suits the map's scale)",
                   0, RunPlotGeography}};
BatchRegistrar r2{{"plot-grid",
                   "MAP OUT [--lat X] [--lat-every X] [--lon X] [--lon-every X] --style STYLE --colour C "
                   "[--select L,T,R,B]",
                   "plot latitude and longitude lines onto a map", 0, RunPlotGrid}};
BatchRegistrar r3{{"plot-lines", "MAP FILE OUT --style STYLE --colour C [--select L,T,R,B]",
                   "plot the polylines of a Lat/Lon/Pen file onto a map", 0, RunPlotLines}};
BatchRegistrar r4{{"plot-labels",
                   "MAP FILE OUT --fill FILL --colour C --text-colour C [--font FAMILY,PIXELS] "
                   "[--select L,T,R,B]",
                   "plot the labelled markers of a Lat/Lon/Text file onto a map", 0, RunPlotLabels}};
// The options that only this command has, such as --where and --label, are also listed in
// RunPlotVector's call of ParsePlotArgs. One missing there would be described here but refused by
// the parser.
BatchRegistrar r7{{"plot-vector",
                   "MAP FILE OUT [--layer NAME] [--where EXPR] --style STYLE --colour C [--fill FILL] [--fill-colour C] "
                   "[--label FIELD --font FAMILY,PIXELS --text-colour C] [--select L,T,R,B] "
                   "[--charset ansi|pc8|utf8]",
                   "plot a vector file (GeoJSON, Shapefile, GeoPackage, …): lines and outlines as a line "
                   "file's, points as a text file's markers (--where: an OGR SQL filter; --fill-colour: the markers' "
                   "fill, --colour's unless given; --charset: a "
                   "Shapefile's attributes' character set)",
                   0, RunPlotVector}};
// The input options may be repeated: RunWdbBuild goes through the options one by one and adds a
// file for each.
BatchRegistrar r5{{"wdb-build",
                   "OUT [--shorelines FILE]… [--borders FILE]… [--rivers FILE]… [--segments FILE]…",
                   "build a World Data Bank II database from GSHHS (.rim, .b), WDB II (.b), binned "
                   "GSHHG (.nc, with netCDF) and multi-segment text files",
                   0, RunWdbBuild}};
BatchRegistrar r6{{"wdb-dump", "WDB [--cell N] [--layers MASK] [--threshold SECONDS]",
                   "list the points the cell reader delivers: CELL LATITUDE LONGITUDE PEN (seconds)", 0,
                   RunWdbDump}};

}  // namespace
}  // namespace orva::batch
