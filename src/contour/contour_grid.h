#pragma once
// Gridding scattered points: every node of a regular grid over the map's pixels takes the
// weighted mean of the points within the search radius. The grid is made two rows at a time,
// top to bottom: the points that later rows still need wait in a store sorted by y then x
// (the external sorter, so they live on disk), and only the points within reach of the row
// being made are held in memory. With more than one thread, the rows after B are made a batch
// at a time, each row on its own core from the same points in the same order, so the nodes do
// not depend on the number of threads; the batch and the points it reaches are held too.

#include <cstdint>
#include <deque>
#include <vector>

#include "common/progress.h"
#include "common/parallel.h"
#include "contour/contour_points.h"
#include "contour/contour_setup.h"
#include "projection/projection.h"

namespace orva::common {
struct Sorter;
}

namespace orva::contour {

// The nodes laid over a drawing rectangle D.
struct GridFrame {
    int sx = 0, sy = 0, radius = 0;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    int columns = 0;  // N: x0 + k·sx for k = 0 .. N-1
    int rows = 0;     // y0 + m·sy for m = 0 .. rows-1
    geo::PixelRect data;  // E: the rectangle whose points reach a node
    int64_t Cells() const { return int64_t(rows - 1) * (columns - 1); }
};
// Fails for steps or a radius below one pixel, or an empty rectangle.
bool MakeGridFrame(const GridSettings& grid, geo::PixelRect drawing, GridFrame& frame);

// The weight of a point for a node dx, dy pixels away (node minus point); 0 when it does not
// contribute: |dx| or |dy| at least R, or a distance of R or more.
double PointWeight(int dx, int dy, int radius, int weighting);

struct GridNode {
    double sum = 0.0;     // the value once the row is complete
    double weight = 0.0;  // 1.0 once the row is complete
    uint16_t sides = 0;   // 0: undefined
};

struct GridRow {
    int y = 0;
    bool hasData = false;
    int bandTop = 0, bandBottom = 0;  // the points that reach the row: bandTop <= y < bandBottom
    double least = 0.0, greatest = 0.0;
    std::vector<GridNode> nodes;
    // While the row is being made: the weighted sums and weight sums by node, side by side so
    // that adding a point runs over contiguous values.
    std::vector<double> sums, weights;
};

class GridPipeline {
public:
    GridPipeline() = default;
    ~GridPipeline();
    GridPipeline(const GridPipeline&) = delete;
    GridPipeline& operator=(const GridPipeline&) = delete;

    enum class Status { kOk, kBadFrame, kNoMemory, kCancelled, kStoreFailed };

    // The threads that make rows, for the next Setup: null (or a pool of one) makes one row
    // at a time. The pool must outlive the pipeline's use.
    void SetPool(common::WorkerPool* pool) { pool_ = pool; }
    common::WorkerPool* Pool() const { return pool_; }

    // The frame for D, the two first rows and an empty store.
    Status Setup(const GridSettings& grid, geo::PixelRect drawing, int weighting,
                 bool enclosureRequired);
    const GridFrame& Frame() const { return frame_; }

    // First pass: every point goes to rows A and B, and into the store when a later row may
    // need it.
    bool AddFirstPassPoint(const DataPoint& point);
    // Sorts the store (Cancel is polled every tenth comparison) and completes rows A and B.
    Status FinishFirstPass(common::Progress* progress);

    const GridRow& RowA() const { return a_; }
    const GridRow& RowB() const { return b_; }
    // The index of row B in the frame (1 after the first pass).
    int RowBIndex() const { return rowB_; }

    // Moves down a row: false at the end (no later row can have data, or the last row is
    // reached) or when the store fails (failed() then tells).
    bool Advance();
    bool cancelled() const { return cancelled_; }
    bool failed() const { return failed_; }

    // Frees the rows and the store.
    void Release();

    // The points held in memory at most, for measurements.
    size_t PeakWindow() const { return peakWindow_; }

    // What the sorter's comparisons poll.
    struct SortPoll {
        common::Progress* progress = nullptr;
        unsigned comparisons = 0;
    };

private:
    void ResetRow(GridRow& row, int y) const;
    void AddPoint(GridRow& row, const DataPoint& p) const;
    // AddPoint for each point of a stretch of the window.
    void AddPoints(GridRow& row, std::deque<DataPoint>::const_iterator from,
                   std::deque<DataPoint>::const_iterator to) const;
    void CompleteRow(GridRow& row) const;
    bool ReadStored(DataPoint& p);
    // Sorts the points waiting for the store and adds them to it.
    bool FlushPending();
    // Plans the rows after the last one made, up to the batch size, as one-at-a-time advancing
    // would reach them, then makes them; false when there is none.
    bool MakeBatch();

    GridFrame frame_;
    int weighting_ = kWeightEqual;
    bool enclosure_ = false;
    GridRow a_, b_;
    int rowB_ = 1;
    int keep_ = 0;  // K: points at or below it may matter to a later row
    common::Sorter* store_ = nullptr;
    int64_t stored_ = 0, read_ = 0;
    int largestY_ = INT32_MIN;
    // Points on their way to the store: they go in a sorted chunk at a time, so the sorter
    // finds long runs and merges them instead of sorting every point.
    std::vector<DataPoint> pending_;
    // Points read from the store that rows from B downwards may still need, in store order.
    // Indices into it count from the first point ever read: window_[0] is point windowBase_.
    std::deque<DataPoint> window_;
    int64_t windowBase_ = 0;
    size_t peakWindow_ = 0;
    // Rows made ahead of B: ready_[readyNext_ .. readyCount_) come next; ended_ once no row
    // follows the last of them.
    struct PlannedRow {
        int y = 0;
        int64_t first = 0, end = 0;  // the window's points to add
    };
    std::vector<GridRow> ready_;
    std::vector<PlannedRow> plan_;
    size_t readyNext_ = 0, readyCount_ = 0;
    bool ended_ = false;
    common::WorkerPool* pool_ = nullptr;
    bool cancelled_ = false, failed_ = false;
    SortPoll sortPoll_;
    std::vector<double> weights_;  // by (dy + R) * (2R + 1) + dx + R, when R is small
    std::vector<int> reach_;       // by dy + R: the largest |dx| with a weight, -1 for none
};

}  // namespace orva::contour
