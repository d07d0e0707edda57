/*
 * Turns the point records of data tables into contours on a map image, or hands the gridded rows
 * to a caller's sink without drawing. PlotContours and GridContourData both start in Prepare,
 * which finds the image, projection and sources and, for plots, the level table. The grid paths
 * then share RunGrid, which feeds the points to a GridPipeline and calls back as rows are
 * completed, while markers are drawn straight from the reader. Plots put their level colours into
 * the map's palette before the job begins and take the unused ones out after it ends.
 */
#include "contour/contour_plot.h"

#include <algorithm>
#include <cmath>

#include "common/parallel.h"
#include "contour/contour_draw.h"
#include "data/data_table.h"
#include "geo/plot_job.h"
#include "map/canvas.h"
#include "map/fill_pattern.h"
#include "map/map_image.h"
#include "resources/strings.h"

namespace orva::contour {

// Gives the text that explains a sparse grid, or an empty string when enough nodes have values.
// The extent is in pixels and already inclusive of both ends.
std::string SparseGridReason(int radius, int64_t stations, int64_t width, int64_t height,
                             int64_t valued, int64_t among) {
    // A quarter is enough: 3 of 12 nodes gives 12 >= 12 and no text, 2 of 12 gives 8 and a reason.
    // The test for valued > 0 is needed because 0 of 0 would otherwise pass as enough.
    if (valued > 0 && valued * 4 >= among) return {};
    const std::string head =
        valued == 0 ? std::string("No grid node has a value: ")
                    : "Only " + std::to_string(valued) + " of the " + std::to_string(among) +
                          " grid nodes among the stations have a value: ";
    // Must come before the spacing is worked out, which divides by the number of stations.
    if (stations <= 0) return head + "no record gives a station on the map";
    // Stations spread evenly over their extent lie about sqrt(area / count) apart; a radius a
    // fifth longer reaches the nodes between them. Rounded up to 5 pixels.
    const double spacing = std::sqrt(double(std::max<int64_t>(width, 1)) *
                                     double(std::max<int64_t>(height, 1)) / double(stations));
    // For 10 stations on 300 by 300 pixels the spacing is sqrt(9000), about 94.9; a fifth more is
    // 113.8, which rounds up to 115.
    const int reach = int(std::ceil(spacing * 1.2 / 5.0)) * 5;
    // A suggested radius no larger than the present one would be no help, so the advice turns to
    // the grid as well.
    if (reach <= radius)
        return head + "no node lies within the radius of " + std::to_string(radius) +
               " pixels of a station; a finer grid or a larger radius would reach one";
    return head + "the radius of " + std::to_string(radius) +
           " pixels is smaller than the distance between stations; about " +
           std::to_string(reach) + " would reach";
}

namespace {

// Used for ends that come before any point is read, so the counts in the result keep their
// defaults.
ContourPlotResult Outcome(ContourPlotStatus status, int messageId, std::string why) {
    ContourPlotResult r;
    r.status = status;
    r.messageId = messageId;
    r.why = std::move(why);
    return r;
}

// The level colours in the map's palette: found by colour and name, or written into free
// slots for the plot and taken out again afterwards when no pixel uses them.
class PlotColours {
public:
    // The canvas hears which added colours the plot kept, so that undoing it frees them.
    PlotColours(map::DocPalette& palette, map::Canvas* canvas) : palette_(palette), canvas_(canvas) {}

    // Works in two passes: slots are chosen for the whole table first and written afterwards. When
    // the slots run out it returns false with the palette untouched, though some table entries may
    // already carry an index, so the table must not be drawn with.
    bool Prepare(std::vector<LevelTableEntry>& table, const ContourSetup& setup) {
        // A chosen slot still counts as free in the palette until the second pass writes it.
        // Searching from just past the last one taken keeps two new colours out of the same slot.
        int next = 0;
        struct Pending {
            int slot;
            const ContourColour* colour;
        };
        std::vector<Pending> pending;
        for (LevelTableEntry& e : table) {
            if (e.colour < 0) continue;
            const ContourColour& c = setup.Colours()[size_t(e.colour)];
            // Red sits in the low byte and green in the one above: red 255 and green 128 give 255
            // + 32768 = 33023.
            const int redGreen = c.red | (c.green << 8);
            int index = palette_.FindByNameColour(c.name, c.blue, redGreen);
            if (index < 0) {
                // The same colour twice in the list shares one new slot.
                for (const Pending& p : pending)
                    if (*p.colour == c) index = p.slot;
            }
            if (index < 0) {
                // After the last slot is taken, next equals the palette size and there is nowhere
                // left to search.
                index = next < map::kPaletteSize ? palette_.FindFree(next) : -1;
                if (index < 0) return false;
                pending.push_back({index, &c});
                next = index + 1;
            }
            e.paletteIndex = index;
        }
        for (const Pending& p : pending) {
            palette_.SetRgb(p.slot, p.colour->name, p.colour->red, p.colour->green, p.colour->blue);
            added_.push_back(p.slot);
        }
        // One broadcast covers all the slots written, and none is sent when every colour was
        // already there.
        if (!added_.empty()) Changed();
        return true;
    }

    // Every added colour that no pixel uses leaves the palette again; the others go with the
    // plot's undo.
    void RemoveUnused() {
        // Run this after the drawing, since it judges a slot by the pixels that use it. The list
        // of added slots is emptied, so a second call changes nothing.
        bool removed = false;
        std::vector<int> kept;
        for (int slot : added_) {
            if (palette_.GetCount(slot) == 0) {
                palette_.ClearEntry(slot);
                removed = true;
            } else {
                kept.push_back(slot);
            }
        }
        added_.clear();
        if (removed) Changed();
        if (canvas_ && !kept.empty()) canvas_->NoteAddedColours(kept);
    }

private:
    void Changed() {
        // The stamp goes up before the broadcast, so a listener that compares stamps already sees
        // the new one.
        ++palette_.stamp;
        map::PaletteChanged::Broadcast(palette_, 0, map::kPaletteReload | map::kPaletteColours);
    }
    map::DocPalette& palette_;
    map::Canvas* canvas_;
    std::vector<int> added_;
};

// Progress of the reading inside a plot goes through the plot job, which remembers a Cancel.
class PlotJobProgress final : public common::Progress {
public:
    // The plot job was given its caption and its total by PlotBegin, so these two calls are
    // dropped here. Only the steps pass through, and a false answer asks the reader to stop.
    void restart(int64_t) override {}
    bool step(int64_t done) override { return geo::PlotProgress(done); }
    void setInfo(std::string_view) override {}
};

// Fills through the canvas with the brush of the selected entry.
struct CanvasSink {
    // Entries are indices into both the level table and the brush list. The sink borrows the
    // canvas and the brushes, so both must outlive it.
    map::Canvas& canvas;
    const std::vector<map::CanvasBrush>& brushes;
    int current = -1;
    void Select(int entry) {
        // Runs of fills with one entry select the brush once. This holds only while nothing else
        // changes the canvas's tools behind the sink's back; a new sink starts at -1, so its first
        // selection goes through.
        if (entry == current) return;
        canvas.SelectTools(brushes[size_t(entry)]);
        current = entry;
    }
    void Fill(int x, int y, int w, int h) { canvas.FillRect(x, y, w, h); }
};

// What Prepare found for one request. The pointers are borrowed. The canvas stays null when an
// image is passed in directly, and the table and brush style are filled in only when levels are
// needed.
struct Prepared {
    map::Canvas* canvas = nullptr;
    map::MapImage* image = nullptr;
    const geo::MapProjection* projection = nullptr;
    std::vector<LevelTableEntry> table;
    std::vector<PointSource> sources;
    int64_t records = 0;
    Qt::BrushStyle brushStyle = Qt::SolidPattern;
};

// What every style checks before anything is drawn.
std::optional<ContourPlotResult> Prepare(const ContourPlotRequest& rq, Prepared& p,
                                         bool needLevels, map::MapImage* image = nullptr) {
    if (!rq.setup) return Outcome(ContourPlotStatus::kNoLevels, 0, "no contour setup");
    const ContourSetup& s = *rq.setup;
    // A caller that passes its own image draws nothing, so no canvas is looked up. Otherwise the
    // image comes from the canvas, which means that a plot that gets past the next check has a
    // canvas too.
    if (image) {
        p.image = image;
    } else {
        p.canvas = rq.canvas;
        p.image = p.canvas ? p.canvas->TargetImage() : nullptr;
    }
    if (!p.image) return Outcome(ContourPlotStatus::kCannotBegin, 0, "there is no map to draw on");
    p.projection = p.image->GetProjection();
    if (!p.projection) return Outcome(ContourPlotStatus::kCannotBegin, 0, "the map has no projection");
    if (needLevels) {
        switch (BuildLevelTable(s, p.table)) {
            case LevelTableStatus::kEmpty:
                return Outcome(ContourPlotStatus::kNoLevels, 0, "the level list is empty");
            case LevelTableStatus::kInconsistent:
                return Outcome(ContourPlotStatus::kNoLevels, 0,
                               "the level list does not fit the style");
            case LevelTableStatus::kOk: break;
        }
        // Zero in the request means that no pattern was given and stands for solid; the explicit
        // kNone is refused below.
        const int pattern =
            rq.fillPattern ? rq.fillPattern : map::FillPattern::kSolid;
        if (pattern == map::FillPattern::kNone)
            return Outcome(ContourPlotStatus::kNoBrushPattern, kStrChooseBrush,
                           res::String(kStrChooseBrush));
        map::BrushDesc brush;
        if (!map::FillPattern::ToBrush(pattern, brush))
            return Outcome(ContourPlotStatus::kNoBrushes, kStrNoBrushes, res::String(kStrNoBrushes));
        p.brushStyle = brush.style;
    }
    p.sources = ChoosePointSources(rq.tables, rq.chosen, s.allDatasets, s.valueField);
    // The total serves twice: zero ends the request here, and otherwise it is the length of the
    // progress while the points are read.
    p.records = TotalRecords(p.sources);
    if (p.records == 0)
        return Outcome(ContourPlotStatus::kNoData, 0,
                       "no data table has LATITUDE, LONGITUDE, " + s.valueField + " and records");
    return std::nullopt;
}

// Brush k belongs to table entry k, so the list keeps the table's length even where an entry has
// no colour and its brush stays a default one. The palette indices must be set first, by
// PlotColours::Prepare.
std::vector<map::CanvasBrush> MakeBrushes(const std::vector<LevelTableEntry>& table,
                                          Qt::BrushStyle style) {
    std::vector<map::CanvasBrush> brushes(table.size());
    for (size_t k = 0; k < table.size(); ++k)
        if (table[k].paletteIndex >= 0)
            brushes[k] = map::Canvas::CreateBrush(style, table[k].paletteIndex);
    return brushes;
}

// QRect::right() is the last pixel inside, so the far edges are made from the size instead: left
// 10 and width 5 give 15, where right() would give 14.
geo::PixelRect ToPixelRect(const QRect& r) {
    return geo::PixelRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Reads the points into the pipeline and hands over the rows as they are completed:
// onRows(first) after the first pass, then after each advance; it answers false to stop.
ContourPlotResult RunGrid(const ContourPlotRequest& rq, const Prepared& p, geo::PixelRect d,
                          common::Progress& readProgress, GridPipeline& pipeline,
                          const std::function<bool(bool first)>& onRows) {
    const ContourSetup& s = *rq.setup;
    ContourPlotResult result;
    // Setup comes first because the frame it makes holds the rectangle whose points are read
    // below. That rectangle, not the drawing itself, decides which points count.
    switch (pipeline.Setup(s.grid, d, s.weighting, s.enclosureRequired)) {
        case GridPipeline::Status::kOk: break;
        case GridPipeline::Status::kNoMemory:
            return Outcome(ContourPlotStatus::kNoMemory, 0, "not enough memory for the grid");
        default: return Outcome(ContourPlotStatus::kNoMemory, 0, "the grid cannot be laid out");
    }
    const GridFrame& f = pipeline.Frame();
    std::optional<geo::LatLonBox> box;
    geo::LatLonBox b;
    // When the rectangle cannot be turned into latitudes and longitudes the box stays empty, and
    // the reader is given the pixel rectangle alone.
    if (geo::ProjectionRectToBox(*p.projection, f.data, b)) box = b;
    PointReader reader(*p.projection, f.data, box);
    bool storeFailed = false;
    // The stations' extent, for the reason when no node gets a value.
    int64_t stations = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    const auto status = reader.Read(
        p.sources,
        [&](const DataPoint& point, const PointSource&, int32_t) {
            // The first point sets all four limits. Starting from the zeros instead would stretch
            // the extent to the map's corner: points at x 200 and 300 must give 200 to 300, not 0
            // to 300.
            if (stations++ == 0) {
                left = right = point.x;
                top = bottom = point.y;
            } else {
                left = std::min<int>(left, point.x);
                right = std::max<int>(right, point.x);
                top = std::min<int>(top, point.y);
                bottom = std::max<int>(bottom, point.y);
            }
            // A false answer stops the reader, whose status does not say why. The flag records
            // that the store was the cause and is therefore tested before the status.
            if (pipeline.AddFirstPassPoint(point)) return true;
            storeFailed = true;
            return false;
        },
        &readProgress, pipeline.Pool());
    // Copied before the checks below, so a failed or cancelled result carries the reader's counts
    // as well.
    result.reasons = reader.Counts();
    if (storeFailed) {
        result.status = ContourPlotStatus::kFailed;
        result.why = "the point store cannot be written";
        return result;
    }
    if (status == PointReader::Status::kReadError) {
        result.status = ContourPlotStatus::kFailed;
        result.why = reader.error();
        return result;
    }
    if (status == PointReader::Status::kCancelled) {
        result.status = ContourPlotStatus::kCancelled;
        return result;
    }
    // From here on no more points may be added: the store is sorted and rows A and B get their
    // final values.
    switch (pipeline.FinishFirstPass(&readProgress)) {
        case GridPipeline::Status::kOk: break;
        case GridPipeline::Status::kCancelled: result.status = ContourPlotStatus::kCancelled; return result;
        default:
            result.status = ContourPlotStatus::kFailed;
            result.why = "the point store cannot be sorted";
            return result;
    }
    // Counts the defined nodes of a row; a node whose sides are 0 has no value.
    const auto valued = [](const GridRow& row) {
        int64_t n = 0;
        if (row.hasData)
            for (const GridNode& node : row.nodes) n += node.sides != 0;
        return n;
    };
    bool first = true;
    // The first pass has already completed two rows, so the body runs once before the first
    // Advance. Row A is counted only that time: after a move down, the upper row has been counted
    // as row B.
    do {
        if (first) result.nodesWithValue += valued(pipeline.RowA());
        result.nodesWithValue += valued(pipeline.RowB());
        // Any false answer from the callback is reported as a cancel, whether the progress or the
        // caller's sink asked for the stop.
        if (!onRows(first)) {
            result.status = ContourPlotStatus::kCancelled;
            return result;
        }
        first = false;
    } while (pipeline.Advance());
    // Advance answers false both at the end of the grid and when the store fails, so the two are
    // told apart here.
    if (pipeline.failed()) {
        result.status = ContourPlotStatus::kFailed;
        result.why = "the point store cannot be read";
    } else {
        // The nodes x0 + k sx (y0 + m sy) that lie within the stations' extent.
        const auto among = [](int from, int step, int count, int low, int high) -> int64_t {
            if (step <= 0 || count <= 0) return 0;
            // Rounds up to the first node at or after low, while last rounds down. With from 0,
            // step 10 and 20 nodes, an extent of 25 to 61 gives first 34 / 10 = 3 and last 6: the
            // four nodes at 30, 40, 50 and 60.
            const int64_t first = std::max<int64_t>(0, (int64_t(low) - from + step - 1) / step);
            const int64_t last = std::min<int64_t>(count - 1, (int64_t(high) - from) / step);
            return std::max<int64_t>(0, last - first + 1);
        };
        // Without stations the limits are still zeros and describe no extent, so the count is set
        // to 0 directly.
        const int64_t nodes = stations ? among(f.x0, f.sx, f.columns, left, right) *
                                             among(f.y0, f.sy, f.rows, top, bottom)
                                       : 0;
        // The limits are pixels that belong to the extent, hence the + 1: a single station spans 1
        // by 1, not 0 by 0.
        result.sparseGrid = SparseGridReason(f.radius, stations, int64_t(right) - left + 1,
                                             int64_t(bottom) - top + 1, result.nodesWithValue,
                                             nodes);
    }
    return result;
}

ContourPlotResult PlotGridStyles(const ContourPlotRequest& rq, Prepared& p) {
    const ContourSetup& s = *rq.setup;
    const bool filled = s.Style() == kStyleFilled;
    // Checked before the palette is touched, so that nothing has to be taken back.
    if (filled && p.table.size() < 2)
        return Outcome(ContourPlotStatus::kNoLevels, 0, "filled contours need two levels");
    PlotColours colours(p.image->Palette(), p.canvas);
    if (!colours.Prepare(p.table, s))
        return Outcome(ContourPlotStatus::kNoColours, kStrInsufficientColours,
                       res::String(kStrInsufficientColours));
    geo::PlotSetup ps;
    ps.canvas = p.canvas;
    ps.progress = rq.progress;
    ps.selection = rq.selection;
    ps.flushMilliseconds = 0;  // the refresh starts once the data is organised
    // The colours are already in the palette at this point, so a job that does not begin must
    // still remove them before returning.
    if (!geo::PlotBegin(res::String(kStrOrganizing), {}, p.records, ps)) {
        colours.RemoveUnused();
        return Outcome(ContourPlotStatus::kCannotBegin, 0, "the map cannot be drawn on");
    }
    // Not null: Prepare reached the image through this canvas.
    map::Canvas& canvas = *p.canvas;
    const geo::PixelRect d = ToPixelRect(geo::PlotClipBox());
    PlotJobProgress readProgress;
    // Declared before the pipeline so that it is destroyed after it; the pipeline keeps a plain
    // pointer to the pool.
    common::WorkerPool pool;  // every core makes rows
    GridPipeline pipeline;
    pipeline.SetPool(&pool);
    // Still empty when the sink takes its reference. The first call of onRows fills it in place,
    // before the first selection, so the sink sees the finished list.
    std::vector<map::CanvasBrush> brushes;
    CanvasSink sink{canvas, brushes};
    int64_t cells = 0;
    const auto onRows = [&](bool first) {
        const GridFrame& f = pipeline.Frame();
        // The change from reading to drawing: the brushes are made, the screen refresh starts now
        // that there is something to show, and the progress starts again with cells as its unit
        // instead of records. Entry 0 exists because Prepare refuses an empty table.
        if (first) {
            brushes = MakeBrushes(p.table, p.brushStyle);
            canvas.StartFlushTimer(rq.flushMilliseconds);
            sink.Select(0);
            if (rq.progress) {
                rq.progress->restart(f.Cells());
                rq.progress->setInfo(res::String(filled ? kStrPlottingFilled : kStrPlottingLines));
            }
        }
        const GridRow& a = pipeline.RowA();
        const GridRow& b = pipeline.RowB();
        if (a.hasData && b.hasData) {
            const int h = b.y - a.y;
            for (int j = 0; j + 1 < f.columns; ++j) {
                const GridNode &na = a.nodes[size_t(j)], &na1 = a.nodes[size_t(j) + 1];
                const GridNode &nb = b.nodes[size_t(j)], &nb1 = b.nodes[size_t(j) + 1];
                // The cell is drawn when its four corners have at least one bit in common. Masks
                // 0011, 0110, 0010 and 1010 share 0010 and pass; a single undefined corner has 0
                // and clears the result.
                if ((na.sides & na1.sides & nb.sides & nb1.sides) == 0) continue;
                const int left = f.x0 + j * f.sx;
                // Corner order is upper left, upper right, lower left, lower right.
                const CellCorners c{na.sum, na1.sum, nb.sum, nb1.sum};
                if (filled) RasteriseFilledCell(p.table, left, a.y, f.sx, h, c, sink);
                else RasteriseLineCell(p.table, left, a.y, f.sx, h, c, sink);
            }
        }
        // A whole row of cells is added even when the row or some of its cells were skipped, so
        // the count keeps in step with the total from Cells().
        cells += f.columns - 1;
        return geo::PlotProgress(cells);
    };
    ContourPlotResult result = RunGrid(rq, p, d, readProgress, pipeline, onRows);
    result.cells = cells;
    // Failures and cancels inside RunGrid come through here as well, so the job that began above
    // is ended and the palette tidied whatever the result.
    pipeline.Release();
    geo::PlotEnd();
    colours.RemoveUnused();
    return result;
}

ContourPlotResult PlotMarkers(const ContourPlotRequest& rq, Prepared& p) {
    const ContourSetup& s = *rq.setup;
    bool anyField = false;
    for (const std::string& f : s.markerFields) anyField |= !f.empty();
    // Values are written only when they are switched on and at least one field is named. The text
    // tool and the fonts are asked for in that case alone, so plain markers do not depend on them.
    const bool values = s.valuesOn && anyField;
    if (values && rq.makeTextToolCurrent && !rq.makeTextToolCurrent())
        return Outcome(ContourPlotStatus::kNoTextTool, 0, "the Text tool cannot be chosen");
    if (values && !p.canvas->GetTextMetrics())
        return Outcome(ContourPlotStatus::kFailed, 0, "no fonts to write the values with");
    PlotColours colours(p.image->Palette(), p.canvas);
    if (!colours.Prepare(p.table, s))
        return Outcome(ContourPlotStatus::kNoColours, kStrInsufficientColours,
                       res::String(kStrInsufficientColours));
    const QRect drawing = ContourDrawingRect(*p.image, rq.selection);
    // Slightly larger than the drawing, so that points just outside it are read too: left 100 and
    // width 50 give 98 to 153.
    const geo::PixelRect rect{drawing.left() - 2, drawing.top() - 2,
                              drawing.left() + drawing.width() + 3,
                              drawing.top() + drawing.height() + 3};
    std::optional<geo::LatLonBox> box;
    geo::LatLonBox b;
    if (geo::ProjectionRectToBox(*p.projection, rect, b)) box = b;
    // Must follow the Prepare of the colours, which sets the palette indices the brushes are made
    // from.
    const std::vector<map::CanvasBrush> brushes = MakeBrushes(p.table, p.brushStyle);

    geo::PlotSetup ps;
    ps.canvas = p.canvas;
    ps.progress = rq.progress;
    ps.selection = rq.selection;
    ps.flushMilliseconds = rq.flushMilliseconds;
    if (!geo::PlotBegin(res::String(values ? kStrPlottingMarkersValues : kStrPlottingMarkers), {},
                        p.records, ps)) {
        colours.RemoveUnused();
        return Outcome(ContourPlotStatus::kCannotBegin, 0, "the map cannot be drawn on");
    }
    map::Canvas& canvas = *p.canvas;
    if (values) {
        canvas.SetFont(rq.textFont);
        // A negative text colour means that the text takes the colour of its marker's band, which
        // is set point by point below.
        if (rq.textColour >= 0) canvas.SetTextColour(rq.textColour);
    }
    CanvasSink sink{canvas, brushes};
    // The marker fields of each table, by index (-1 where the table lacks one).
    std::vector<std::pair<const data::DataTable*, std::array<int, kMarkerFieldCount>>> fields;
    // The field names are looked up once per table here rather than for each record. With values
    // off, every index is -1.
    for (const PointSource& src : p.sources) {
        std::array<int, kMarkerFieldCount> idx;
        for (int i = 0; i < kMarkerFieldCount; ++i)
            idx[size_t(i)] = values && !s.markerFields[size_t(i)].empty()
                                 ? src.table->findField(s.markerFields[size_t(i)])
                                 : -1;
        fields.push_back({src.table, idx});
    }
    // Each text is pushed towards the point from its own quarter: the upper left one ends at its
    // lower right corner, and so on. The order must match that of the rectangles below.
    static constexpr int kAlign[kMarkerFieldCount] = {
        Qt::AlignRight | Qt::AlignBottom, Qt::AlignLeft | Qt::AlignBottom,
        Qt::AlignRight | Qt::AlignTop, Qt::AlignLeft | Qt::AlignTop};
    int hint = 0;
    std::string text, why;
    PointReader reader(*p.projection, rect, box);
    PlotJobProgress progress;
    const auto status = reader.Read(
        p.sources,
        [&](const DataPoint& point, const PointSource& src, int32_t record) {
            const int band = FindBand(p.table, point.value, hint);
            // A value outside the bands gets no marker, and true lets the reading go on.
            if (band < 0) return true;
            // Has to come before Select, which overwrites the current entry that this comparison
            // needs to notice a change of band.
            if (values && rq.textColour < 0 && band != sink.current)
                canvas.SetTextColour(p.table[size_t(band)].paletteIndex);
            sink.Select(band);
            DrawMarker(s.markerShape, point.x, point.y, sink);
            if (!values) return true;
            // The search finds a match because the loop above entered the table of each source.
            const auto& idx =
                std::find_if(fields.begin(), fields.end(),
                             [&](const auto& e) { return e.first == src.table; })->second;
            const int x = point.x, y = point.y;
            // Four boxes around the point in field order: upper left, upper right, lower left,
            // lower right. QRect takes both corners as inside, so with x = 100 the left boxes end
            // at 97 and the right ones start at 102, which keeps columns 98 to 101 free for the
            // marker.
            const QRect rects[kMarkerFieldCount] = {
                QRect(QPoint(x - 1000, y - 1000), QPoint(x - 3, y - 3)),
                QRect(QPoint(x + 2, y - 1000), QPoint(x + 999, y - 3)),
                QRect(QPoint(x - 1000, y + 2), QPoint(x - 3, y + 999)),
                QRect(QPoint(x + 2, y + 2), QPoint(x + 999, y + 999))};
            for (int i = 0; i < kMarkerFieldCount; ++i) {
                if (idx[size_t(i)] < 0) continue;
                // The error text is kept because the false answer alone would not tell the code
                // after the read what went wrong.
                if (!src.table->getText(record, idx[size_t(i)], text, 81)) {
                    why = src.table->lastError();
                    return false;
                }
                if (text.empty()) continue;
                canvas.DrawText(text, rects[i],
                                kAlign[i] | Qt::TextSingleLine | Qt::TextDontClip);
            }
            return true;
        },
        &progress);
    geo::PlotEnd();
    colours.RemoveUnused();
    ContourPlotResult result;
    result.reasons = reader.Counts();
    // A failed text read is looked at first, since it was this callback that stopped the reader.
    if (!why.empty()) {
        result.status = ContourPlotStatus::kFailed;
        result.why = why;
    } else if (status == PointReader::Status::kReadError) {
        result.status = ContourPlotStatus::kFailed;
        result.why = reader.error();
    } else if (status == PointReader::Status::kCancelled) {
        result.status = ContourPlotStatus::kCancelled;
    }
    return result;
}

}  // namespace

// The selection may have been dragged from any corner, so it is normalised before it is cut to the
// image. If nothing of it lies on the image, the whole image is used instead of an empty
// rectangle.
QRect ContourDrawingRect(const map::MapImage& image, const std::optional<QRect>& selection) {
    if (selection) {
        const QRect sel = selection->normalized() & image.Bounds();
        if (!sel.isEmpty() && sel != image.Bounds()) return sel;
    }
    return image.Bounds();
}

ContourPlotResult PlotContours(const ContourPlotRequest& rq) {
    Prepared p;
    // Once Prepare has passed, the setup is known to be present, so it is used without a further
    // check.
    if (auto failed = Prepare(rq, p, true)) return *failed;
    if (rq.setup->Style() == kStyleMarkers) return PlotMarkers(rq, p);
    return PlotGridStyles(rq, p);
}

// Runs without a plot job: no canvas, palette or level table is involved, and the map only
// supplies the projection and the bounds.
ContourPlotResult GridContourData(const ContourPlotRequest& rq, map::MapImage& map,
                                  const GridRowSink& onRow) {
    Prepared p;
    if (auto failed = Prepare(rq, p, false, &map)) return *failed;
    const geo::PixelRect d = ToPixelRect(ContourDrawingRect(*p.image, rq.selection));
    common::Progress& progress = common::OrNull(rq.progress);
    // There is no PlotBegin here to announce the total and the caption, so both are set directly.
    progress.restart(p.records);
    progress.setInfo(res::String(kStrOrganizing));
    common::WorkerPool pool;  // every core makes rows
    GridPipeline pipeline;
    pipeline.SetPool(&pool);
    int64_t cells = 0;
    const auto onRows = [&](bool first) {
        const GridFrame& f = pipeline.Frame();
        // Row 0 goes out once, ahead of row 1. Later calls hand over just the new lower row, so
        // the sink gets the rows from the top down without repeats.
        if (first && !onRow(f, 0, pipeline.RowA())) return false;
        cells += f.columns - 1;
        return onRow(f, pipeline.RowBIndex(), pipeline.RowB());
    };
    ContourPlotResult result = RunGrid(rq, p, d, progress, pipeline, onRows);
    // Set after RunGrid because the callback counts the cells, so a cancelled run reports the
    // number reached.
    result.cells = cells;
    return result;
}

}  // namespace orva::contour
