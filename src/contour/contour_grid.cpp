/*
 * Turns scattered data points into rows of grid nodes, each the weighted mean of the points within
 * a radius, while holding a few rows and a sliding window of points. Setup lays out the frame and
 * the tables. AddFirstPassPoint then sums each point into the first two rows and stores it if
 * later rows may need it. FinishFirstPass gets the store sorted and completes those two rows. From
 * then on each Advance moves down one row, taking it from the batches that MakeBatch prepares, on
 * several threads when there is a pool. The calls must come in this order.
 */
#include "contour/contour_grid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/sorter.h"
#include "common/parallel.h"

namespace orva::contour {
namespace {

constexpr int kStoredPointSize = 12;
// Radii up to this get a table of the weights of every offset.
constexpr int kMaxTabledRadius = 256;
// With several threads, rows are made in batches of this many per thread, up to a limit.
constexpr int kBatchRowsPerThread = 4;
constexpr int kMaxBatchRows = 64;
// The points sorted in memory before they go to the store together.
constexpr size_t kPendingPoints = 65536;

// Packs without padding: x at byte 0, y at 2 and the value at 4, which makes the 12 bytes of
// kStoredPointSize. UnpackPoint and ComparePoints rely on the same offsets, so a change of layout
// must reach all of them.
void PackPoint(const DataPoint& p, uint8_t* out) {
    std::memcpy(out, &p.x, 2);
    std::memcpy(out + 2, &p.y, 2);
    std::memcpy(out + 4, &p.value, 8);
}

DataPoint UnpackPoint(const uint8_t* in) {
    DataPoint p;
    std::memcpy(&p.x, in, 2);
    std::memcpy(&p.y, in + 2, 2);
    std::memcpy(&p.value, in + 4, 8);
    return p;
}

// By y, then x. Every tenth comparison asks whether to go on.
int ComparePoints(const void* first, const void* second, void* context) {
    auto* ctx = static_cast<GridPipeline::SortPoll*>(context);
    if (++ctx->comparisons == 10) {
        ctx->comparisons = 0;
        // The step is always reported as 0, as only the answer matters here. An abort leaves the
        // sorter without an error of its own, which is how FinishFirstPass tells a cancelled sort
        // from a failed one.
        if (ctx->progress && !ctx->progress->step(0)) return common::kSortAbort;
    }
    int16_t ay, by, ax, bx;
    std::memcpy(&ax, first, 2);
    std::memcpy(&ay, static_cast<const uint8_t*>(first) + 2, 2);
    std::memcpy(&bx, second, 2);
    std::memcpy(&by, static_cast<const uint8_t*>(second) + 2, 2);
    if (ay != by) return ay < by ? common::kSortBefore : common::kSortAfter;
    if (ax != bx) return ax < bx ? common::kSortBefore : common::kSortAfter;
    return common::kSortEqual;
}

}  // namespace

// Widens the drawing to whole grid steps, so that nodes lie on its edges or outside them. The
// frame is left untouched when the answer is false; a step or radius below 1 must stop here
// because later code divides by them.
bool MakeGridFrame(const GridSettings& grid, geo::PixelRect d, GridFrame& f) {
    if (grid.stepX < 1 || grid.stepY < 1 || grid.radius < 1) return false;
    if (d.right <= d.left || d.bottom <= d.top) return false;
    f = GridFrame{};
    f.sx = grid.stepX;
    f.sy = grid.stepY;
    f.radius = grid.radius;
    const int ox = grid.originX % f.sx, oy = grid.originY % f.sy;
    f.x0 = ((d.left - ox) / f.sx) * f.sx + ox;
    // Division truncates towards zero, so with a negative difference the node can land inside the
    // drawing. With left -5, step 4 and ox 1, -6 / 4 gives -1 and x0 = -3; one step back makes it
    // -7.
    if (f.x0 > d.left) f.x0 -= f.sx;
    f.x1 = ((d.right - ox) / f.sx) * f.sx + ox;
    if (f.x1 < d.right) f.x1 += f.sx;
    f.y0 = ((d.top - oy) / f.sy) * f.sy + oy;
    if (f.y0 > d.top) f.y0 -= f.sy;
    f.y1 = ((d.bottom - oy) / f.sy) * f.sy + oy;
    if (f.y1 < d.bottom) f.y1 += f.sy;
    // Both end nodes count, and one more column follows x1. From x0 = -7 to x1 = 13 by 4 there are
    // 20 / 4 + 2 = 7 columns, the last at 17.
    f.columns = (f.x1 - f.x0) / f.sx + 2;
    f.rows = (f.y1 - f.y0) / f.sy + 2;
    f.data = geo::PixelRect{f.x0 - f.radius, f.y0 - f.radius, f.x1 + f.radius, f.y1 + f.radius};
    return true;
}

// The weight depends on q, the distance as a share of the radius, and drops to 0 from q = 1 on,
// whatever the weighting. The offsets may have either sign. A weighting not listed below gives
// each point inside the circle the same 100.
double PointWeight(int dx, int dy, int radius, int weighting) {
    const int a = std::abs(dx), b = std::abs(dy);
    if (a >= radius || b >= radius) return 0.0;
    if (a == 0 && b == 0) return 100.0;
    const double q = a == 0 ? double(b) / radius
                   : b == 0 ? double(a) / radius
                            : std::hypot(double(a), double(b)) / radius;
    if (q >= 1.0) return 0.0;
    switch (weighting) {
        case kWeightLinear: return 100.0 * (1.0 - q);
        case kWeightGaussian: return 100.0 * std::exp(-q * q / 2.0);
        case kWeightShepard:
            // The three pieces meet where they change: 1 / q reaches 100 at q = 0.01, and at one
            // third both 1 / q and 6.75 * (2/3) * (2/3) come to 3. The cap also keeps q near 0
            // from giving huge weights.
            if (q < 0.01) return 100.0;
            if (q <= 0.333333) return 1.0 / q;
            return 6.75 * (1.0 - q) * (1.0 - q);
        default: return 100.0;
    }
}

GridPipeline::~GridPipeline() { Release(); }

// Brings the pipeline back to its empty state and gives up the store. It serves the destructor, a
// fresh Setup and a Setup that ran out of memory, so it has to cope with a half-built state. The
// flags cancelled_ and failed_ are left alone; Setup clears them.
void GridPipeline::Release() {
    if (store_) common::SorterDestroy(store_, true);
    store_ = nullptr;
    a_ = GridRow{};
    b_ = GridRow{};
    window_.clear();
    window_.shrink_to_fit();
    pending_.clear();
    pending_.shrink_to_fit();
    windowBase_ = 0;
    ready_.clear();
    ready_.shrink_to_fit();
    plan_.clear();
    readyNext_ = readyCount_ = 0;
    ended_ = false;
    weights_.clear();
    weights_.shrink_to_fit();
    reach_.clear();
    stored_ = read_ = 0;
}

// Empties the row for a new y but keeps its vectors at their size, so rows can be reused without
// allocating. The band is half open: bandTop belongs to it, bandBottom does not.
void GridPipeline::ResetRow(GridRow& row, int y) const {
    row.y = y;
    row.hasData = false;
    row.bandTop = y - frame_.radius;
    row.bandBottom = y + frame_.radius;
    row.least = row.greatest = 0.0;
    std::fill(row.nodes.begin(), row.nodes.end(), GridNode{});
    std::fill(row.sums.begin(), row.sums.end(), 0.0);
    std::fill(row.weights.begin(), row.weights.end(), 0.0);
}

GridPipeline::Status GridPipeline::Setup(const GridSettings& grid, geo::PixelRect drawing,
                                         int weighting, bool enclosureRequired) {
    Release();
    cancelled_ = failed_ = false;
    if (!MakeGridFrame(grid, drawing, frame_)) return Status::kBadFrame;
    weighting_ = weighting;
    enclosure_ = enclosureRequired;
    try {
        const int threads = pool_ ? pool_->Threads() : 1;
        // Four threads make batches of 16 rows; from 16 threads on the limit holds them at 64.
        // Without a pool, or with one thread, rows are made singly.
        const int batch = threads > 1 ? std::min(kMaxBatchRows, kBatchRowsPerThread * threads) : 1;
        ready_.resize(size_t(batch));
        pending_.reserve(kPendingPoints);
        plan_.reserve(size_t(batch));
        for (GridRow* row : {&a_, &b_}) {
            row->nodes.assign(size_t(frame_.columns), GridNode{});
            row->sums.assign(size_t(frame_.columns), 0.0);
            row->weights.assign(size_t(frame_.columns), 0.0);
        }
        for (GridRow& row : ready_) {
            row.nodes.assign(size_t(frame_.columns), GridNode{});
            row.sums.assign(size_t(frame_.columns), 0.0);
            row.weights.assign(size_t(frame_.columns), 0.0);
        }

        const int r = frame_.radius;
        // The table holds a weight for every dx and dy from -r to r, row by row. At radius 256
        // that is 513 * 513 doubles, about 2 MB; beyond it AddPoint calls PointWeight for each
        // node instead.
        if (r <= kMaxTabledRadius) {
            const int side = 2 * r + 1;
            weights_.resize(size_t(side) * size_t(side));
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    weights_[size_t(dy + r) * size_t(side) + size_t(dx + r)] =
                        PointWeight(dx, dy, r, weighting);
        }
        // How far a point reaches along a row dy away: the largest |dx| with a weight.
        reach_.assign(size_t(2 * r + 1), -1);
        for (int dy = 0; dy < r; ++dy) {
            // Starts just outside the circle and steps inwards until PointWeight itself gives a
            // weight, so rounding cannot make the two disagree. With r = 5 and dy = 3 it starts at
            // 5; 5 and 4 weigh nothing (4 and 3 make a distance of exactly 5), so the reach is 3.
            // The entries for dy = r and -r stay -1.
            int a = int(std::sqrt(double(r) * r - double(dy) * dy)) + 1;
            while (a >= 0 && PointWeight(a, dy, r, weighting) <= 0.0) --a;
            reach_[size_t(r + dy)] = reach_[size_t(r - dy)] = a;
        }
    } catch (const std::bad_alloc&) {
        Release();
        return Status::kNoMemory;
    }
    ResetRow(a_, frame_.y0);
    ResetRow(b_, frame_.y0 + frame_.sy);
    rowB_ = 1;
    // The top of the band of the row after b_. Points above it matter to a_ and b_ alone, so
    // AddFirstPassPoint need not store them.
    keep_ = frame_.sy + b_.bandTop;
    largestY_ = INT_MIN;
    peakWindow_ = 0;
    windowBase_ = 0;
    readyNext_ = readyCount_ = 0;
    ended_ = false;
    return Status::kOk;
}

// Adds value times weight and the weight itself to each node of the row that the point reaches;
// CompleteRow divides the two later. Points outside the row's band or the frame's data area are
// ignored.
void GridPipeline::AddPoint(GridRow& row, const DataPoint& p) const {
    const GridFrame& f = frame_;
    if (p.x < f.data.left || p.x >= f.data.right || p.y < row.bandTop || p.y >= row.bandBottom)
        return;
    const int r = f.radius;
    const int dy = row.y - p.y;
    // The nodes from x - R up to x + R, narrowed to those the point reaches, up to the last
    // column (x1 + sx, as the last row is y1 + sy).
    const int reach = reach_[size_t(dy + r)];
    if (reach < 0) return;
    const int lastX = p.x + reach;
    // Needed before the division below: a small negative difference would truncate to 0 and
    // wrongly include the first column.
    if (lastX < f.x0) return;
    const int from = p.x - reach - f.x0;
    int first, last;
    if (f.sx == 1) {  // the common step, without divisions
        first = std::max(from, 0);
        last = std::min(lastX - f.x0, f.columns - 1);
    } else {
        // Rounds up to the first node within reach, while last rounds down. With x0 = 0, step 4,
        // p.x = 10 and reach 5, the point covers x from 5 to 15: first = (5 + 3) / 4 = 2 and last
        // = 15 / 4 = 3, the nodes at 8 and 12.
        first = from <= 0 ? 0 : (from + f.sx - 1) / f.sx;
        last = std::min((lastX - f.x0) / f.sx, f.columns - 1);
    }
    if (first > last) return;
    const double v = p.value;
    const int sx = f.sx;
    const int dx0 = f.x0 + first * sx - p.x;
    double* __restrict sums = row.sums.data() + first;
    double* __restrict weights = row.weights.data() + first;
    const int count = last - first + 1;
    if (!weights_.empty() && !enclosure_) {
        // Every node within reach has a weight: no tests in the loop, and without sides to
        // set (they follow from the weight sums when the row is completed).
        const double* __restrict w = &weights_[size_t(dy + r) * size_t(2 * r + 1) + size_t(r + dx0)];
        if (sx == 1) {
            for (int i = 0; i < count; ++i) {
                sums[i] += v * w[i];
                weights[i] += w[i];
            }
        } else {
            for (int i = 0; i < count; ++i) {
                sums[i] += v * w[size_t(i) * size_t(sx)];
                weights[i] += w[size_t(i) * size_t(sx)];
            }
        }
        row.hasData = true;
        return;
    }
    // Records on which sides of a node its points lie: 8 for a point at or above it, 4 at or
    // below, 2 at or left, 1 at or right. A point level with the node counts for both sides, so
    // one in the same row and 3 pixels to the left sets 8 + 4 + 2 = 14, and one right on the node
    // sets all 15.
    const uint16_t vertical = uint16_t((dy >= 0 ? 8 : 0) | (dy <= 0 ? 4 : 0));
    GridNode* nodes = row.nodes.data() + first;
    for (int i = 0, dx = dx0; i < count; ++i, dx += sx) {
        const double w = weights_.empty() ? PointWeight(dx, dy, r, weighting_)
                                          : weights_[size_t(dy + r) * size_t(2 * r + 1) + size_t(dx + r)];
        if (w <= 0.0) continue;
        sums[i] += v * w;
        weights[i] += w;
        if (enclosure_) nodes[i].sides = uint16_t(nodes[i].sides | vertical | (dx >= 0 ? 2 : 0) | (dx <= 0 ? 1 : 0));
        row.hasData = true;
    }
}

// Must give the same sums as calling AddPoint for each point in turn, so a change to the tests or
// the reach there has to be repeated here.
void GridPipeline::AddPoints(GridRow& row, std::deque<DataPoint>::const_iterator from,
                             std::deque<DataPoint>::const_iterator to) const {
    const GridFrame& f = frame_;
    if (weights_.empty() || enclosure_ || f.sx != 1) {
        for (auto it = from; it != to; ++it) AddPoint(row, *it);
        return;
    }
    // The common case of AddPoint with what does not change from point to point taken out of
    // the loop: a step of one pixel, tabled weights, no sides to set.
    const int r = f.radius, side = 2 * r + 1, x0 = f.x0, lastColumn = f.columns - 1;
    const double* table = weights_.data();
    double* __restrict sums = row.sums.data();
    double* __restrict weights = row.weights.data();
    bool any = false;
    for (auto it = from; it != to; ++it) {
        const DataPoint& p = *it;
        if (p.x < f.data.left || p.x >= f.data.right || p.y < row.bandTop || p.y >= row.bandBottom)
            continue;
        const int dy = row.y - p.y;
        const int reach = reach_[size_t(dy + r)];
        if (reach < 0) continue;
        const int first = std::max(p.x - reach - x0, 0);
        const int last = std::min(p.x + reach - x0, lastColumn);
        if (first > last) continue;
        const double v = p.value;
        // Points at the weight of the first node, so w[i] belongs to node first + i. With r = 5,
        // x0 = 0, p.x = 7 and dy = 3 the reach is 3 and first is 4: table row 8, column 5 + 4 - 7
        // = 2, which is dx = -3.
        const double* __restrict w = table + size_t(dy + r) * size_t(side) + size_t(r + x0 + first - p.x);
        double* __restrict s = sums + first;
        double* __restrict t = weights + first;
        const int count = last - first + 1;
        for (int i = 0; i < count; ++i) {
            s[i] += v * w[i];
            t[i] += w[i];
        }
        any = true;
    }
    if (any) row.hasData = true;
}

// Turns the sums into weighted means and finds the row's least and greatest. Nodes without a point
// keep sides 0 and take no part. It divides the gathered sums, so it comes after the last point of
// the row.
void GridPipeline::CompleteRow(GridRow& row) const {
    if (!row.hasData) return;
    bool first = true;
    const size_t n = row.nodes.size();
    for (size_t k = 0; k < n; ++k) {
        GridNode& node = row.nodes[k];
        // Weights are positive: a node has a point in reach when its weight sum is.
        if (!enclosure_) node.sides = row.weights[k] > 0.0 ? 15 : 0;
        if (node.sides == 0) continue;
        node.sum = row.sums[k] / row.weights[k];
        node.weight = 1.0;
        // The first mean sets both limits; comparing with their initial 0.0 would give means of 5
        // and 8 a least of 0.
        if (first || node.sum < row.least) row.least = node.sum;
        if (first || node.sum > row.greatest) row.greatest = node.sum;
        first = false;
    }
}

// Points may come in any order here. After a failure of the store, false comes back only for
// points that would have to be stored; FinishFirstPass reports the failure in any case.
bool GridPipeline::AddFirstPassPoint(const DataPoint& p) {
    AddPoint(a_, p);
    AddPoint(b_, p);
    if (p.y < keep_) return true;
    // After a failed flush pending_ is still full, so another point would outgrow the reserved
    // room.
    if (failed_) return false;
    pending_.push_back(p);  // the room was reserved in Setup
    largestY_ = std::max(largestY_, int(p.y));
    return pending_.size() < kPendingPoints || FlushPending();
}

bool GridPipeline::FlushPending() {
    if (pending_.empty()) return true;
    // Stable, as the sorter is: equal pixels keep the order they came in.
    std::stable_sort(pending_.begin(), pending_.end(), [](const DataPoint& a, const DataPoint& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    if (!store_) {
        // The store keeps the address of sortPoll_ for ComparePoints, which is how FinishFirstPass
        // can hand it a progress later. Until then that progress is null and no comparison can
        // abort.
        store_ = common::SorterCreate({}, 0, kStoredPointSize, ComparePoints, &sortPoll_);
        if (!store_) {
            failed_ = true;
            return false;
        }
    }
    uint8_t record[kStoredPointSize];
    for (const DataPoint& q : pending_) {
        PackPoint(q, record);
        if (!common::SorterAdd(store_, record)) {
            failed_ = true;
            return false;
        }
        ++stored_;
    }
    pending_.clear();
    return true;
}

GridPipeline::Status GridPipeline::FinishFirstPass(common::Progress* progress) {
    if (failed_ || !FlushPending()) return Status::kStoreFailed;
    pending_.clear();
    pending_.shrink_to_fit();
    if (store_ && stored_ > 0) {
        // The first read sorts; its comparisons poll the progress.
        sortPoll_ = SortPoll{progress, 0};
        uint8_t record[kStoredPointSize];
        const bool ok = common::SorterGet(store_, 0, record);
        // Later reads must not reach a progress that may have ended with this call.
        sortPoll_.progress = nullptr;
        if (!ok) {
            if (common::SorterLastError() == common::kSorterOk) {
                cancelled_ = true;
                return Status::kCancelled;
            }
            failed_ = true;
            return Status::kStoreFailed;
        }
    }
    CompleteRow(a_);
    CompleteRow(b_);
    return Status::kOk;
}

bool GridPipeline::ReadStored(DataPoint& p) {
    if (read_ >= stored_) return false;
    uint8_t record[kStoredPointSize];
    if (!common::SorterGet(store_, read_, record)) {
        failed_ = true;
        return false;
    }
    ++read_;
    p = UnpackPoint(record);
    return true;
}

// Works in two stages. The first plans rows in order, reading points into the window and noting
// which range each row takes; the second fills the planned rows, possibly in parallel. A row's
// points are added by one thread in stored order, so the sums do not depend on the number of
// threads.
bool GridPipeline::MakeBatch() {
    // The bookkeeping of advancing one row at a time, row after row; only the adding of the
    // points waits, to be done for all planned rows at once.
    plan_.clear();
    int lastY = b_.y;
    int64_t front = windowBase_;  // the first point a coming row may need
    const int64_t base = windowBase_;
    auto at = [&](int64_t i) -> const DataPoint& { return window_[size_t(i - base)]; };
    const int r = frame_.radius, sy = frame_.sy;
    while (plan_.size() < ready_.size()) {
        const int64_t end = base + int64_t(window_.size());
        // Ends when the last row's band starts more than one pixel below the lowest stored point,
        // when the row after y1 has been made, or when no points are left. With largestY_ = 100
        // and a radius of 10, the first reason holds from lastY = 112 on.
        if (largestY_ + 1 < lastY - r || frame_.y1 < lastY || (front == end && read_ >= stored_)) {
            ended_ = true;
            break;
        }
        const int y = lastY + sy, bandBottom = y + r, keep = sy + y - r;
        // Bring in the points that reach the row.
        while (front == base + int64_t(window_.size()) || window_.back().y < bandBottom) {
            DataPoint p;
            if (!ReadStored(p)) break;
            window_.push_back(p);
            if (p.y >= bandBottom) break;
        }
        // Rows planned before the failed read are still made and handed out; the row in progress
        // is dropped.
        if (failed_) {
            ended_ = true;
            break;
        }
        const int64_t last = base + int64_t(window_.size());
        peakWindow_ = std::max(peakWindow_, size_t(last - front));
        // The row takes the points from the front up to the first beyond its band.
        const auto stop = std::partition_point(
            window_.begin() + (front - base), window_.end(),
            [bandBottom](const DataPoint& q) { return q.y < bandBottom; });
        // Ranges are stored as positions counted from the first stored point, because adding to
        // the window for later rows would invalidate iterators.
        plan_.push_back({y, front, base + (stop - window_.begin())});
        // No later row needs what lies above K.
        while (front < last && at(front).y < keep) ++front;
        lastY = y;
    }
    if (plan_.empty()) return false;
    // Each call writes only its own row in ready_ and just reads the window, the plan and the
    // tables, so the calls need no lock.
    auto make = [&](int64_t j) {
        const PlannedRow& planned = plan_[size_t(j)];
        GridRow& row = ready_[size_t(j)];
        ResetRow(row, planned.y);
        AddPoints(row, window_.begin() + (planned.first - base), window_.begin() + (planned.end - base));
        CompleteRow(row);
    };
    if (pool_ && plan_.size() > 1) {
        pool_->Run(int64_t(plan_.size()), make);
    } else {
        for (size_t j = 0; j < plan_.size(); ++j) make(int64_t(j));
    }
    readyNext_ = 0;
    readyCount_ = plan_.size();
    // Points are dropped only now, since the planned rows were still reading them.
    while (windowBase_ < front) {
        window_.pop_front();
        ++windowBase_;
    }
    return true;
}

// Moves a_ and b_ down one row; false when there is no further row. Rows left over from the last
// batch are handed out before ended_ or failed_ is looked at.
bool GridPipeline::Advance() {
    if (readyNext_ == readyCount_) {
        readyNext_ = readyCount_ = 0;
        if (ended_ || failed_ || !MakeBatch()) return false;
    }
    std::swap(a_, b_);
    // The swaps exchange buffers instead of copying: b_ becomes a_, the ready row becomes b_, and
    // the old a_ goes into the ready slot, where a later batch resets and refills it.
    std::swap(b_, ready_[readyNext_++]);
    ++rowB_;
    keep_ = frame_.sy + b_.bandTop;
    return true;
}

}  // namespace orva::contour
