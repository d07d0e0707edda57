/*
 * Reads a netCDF file of line segments sorted into equal bins of longitude and latitude, and
 * passes each segment to a callback as points. The tables are loaded whole and their lengths
 * compared first; then bins lead to segments, and segments to points, through stored start indices
 * and counts. Those indices are checked only as they are reached, so an error can come after
 * earlier segments have been handed out. A build without netCDF gets stubs that refuse instead.
 */
#include "geo/gshhg_binned.h"

#ifdef ORVA_HAVE_NETCDF
#include <netcdf.h>
#endif

#include <cstdint>

#include "common/buffered_file.h"
#include "common/shared_library.h"

namespace orva::geo {

#ifndef ORVA_HAVE_NETCDF

bool GshhgBinnedReadable() { return false; }

bool ReadGshhgBinned(const std::string& path, const std::function<void(const GshhgSegment&)>&, std::string& error,
                     common::Progress*) {
    error = path + ": this build reads no netCDF files (install libnetcdf-dev and build again)";
    return false;
}

#else

namespace {

// netCDF is loaded when a binned file is first read, not when the program starts.
#define ORVA_NETCDF_FUNCTIONS(X)                                                           \
    X(nc_open) X(nc_close) X(nc_inq_varid) X(nc_inq_varndims) X(nc_inq_dimlen)              \
    X(nc_inq_vardimid) X(nc_get_var_int) X(nc_get_var_short) X(nc_get_var_schar) X(nc_strerror)
// The list of names is expanded once for these members and once for the look-up in Nc(), so
// another netCDF function is added to the list alone.
struct NetcdfApi {
    ORVA_NETCDF_FUNCTIONS(ORVA_LIBRARY_ENTRY)
};

const NetcdfApi& Nc() {
    // A local static is filled once, on the first call, even with several threads. Nothing here
    // closes the library, since the table's pointers lead into it.
    static const NetcdfApi api = [] {
        const char* libraryName = ORVA_NETCDF_LIBRARY;
        void* library = common::OpenSharedLibrary(libraryName);
        NetcdfApi table;
        ORVA_NETCDF_FUNCTIONS(ORVA_LIBRARY_FIND)
        return table;
    }();
    return api;
}

// An open netCDF file and typed reads of its one-dimensional variables.
class NcFile {
public:
    // id_ means something only when the open succeeded, so ok() has to be checked before any read,
    // and the destructor closes only what was opened.
    explicit NcFile(const std::string& path) : path_(path) { ok_ = Nc().nc_open(path.c_str(), NC_NOWRITE, &id_) == NC_NOERR; }
    ~NcFile() {
        if (ok_) Nc().nc_close(id_);
    }
    NcFile(const NcFile&) = delete;
    NcFile& operator=(const NcFile&) = delete;
    bool ok() const { return ok_; }
    bool Has(const char* name) const {
        int v;
        return Nc().nc_inq_varid(id_, name, &v) == NC_NOERR;
    }
    // The length of a one-dimensional variable, or -1.
    int64_t Length(const char* name, int& var) const {
        int dims = 0, dim = 0;
        size_t len = 0;
        // The order matters: each query needs the id the one before it filled in, and the first
        // failure stops the chain. `var` is left set for the caller's read. The limit of 2^31
        // entries keeps a damaged header from asking for a huge allocation.
        if (Nc().nc_inq_varid(id_, name, &var) != NC_NOERR || Nc().nc_inq_varndims(id_, var, &dims) != NC_NOERR || dims != 1 ||
            Nc().nc_inq_vardimid(id_, var, &dim) != NC_NOERR || Nc().nc_inq_dimlen(id_, dim, &len) != NC_NOERR ||
            len > (size_t(1) << 31))
            return -1;
        return int64_t(len);
    }
    template <typename T>
    bool Read(const char* name, std::vector<T>& out, std::string& error) {
        int var = 0;
        const int64_t n = Length(name, var);
        if (n < 0) {
            error = path_ + ": no one-dimensional variable " + name;
            return false;
        }
        out.assign(size_t(n), T{});
        int rc = NC_NOERR;
        if (n > 0) {
            // The element size picks the netCDF call: 4 bytes read as int, 2 as short, anything
            // else as signed char. T must therefore be an integer of 1, 2 or 4 bytes. An empty
            // variable skips the call and gives an empty vector.
            if constexpr (sizeof(T) == 4) rc = Nc().nc_get_var_int(id_, var, reinterpret_cast<int*>(out.data()));
            else if constexpr (sizeof(T) == 2) rc = Nc().nc_get_var_short(id_, var, reinterpret_cast<short*>(out.data()));
            else rc = Nc().nc_get_var_schar(id_, var, reinterpret_cast<signed char*>(out.data()));
        }
        if (rc != NC_NOERR) {
            error = path_ + ": cannot read " + name + " (" + Nc().nc_strerror(rc) + ")";
            return false;
        }
        return true;
    }
    bool Scalar(const char* name, int& out, std::string& error) {
        std::vector<int32_t> v;
        if (!Read(name, v, error)) return false;
        // Read takes only one-dimensional variables, so a single number is expected as an array of
        // length one.
        if (v.size() != 1) {
            error = path_ + ": " + name + " is not one number";
            return false;
        }
        out = v[0];
        return true;
    }

private:
    std::string path_;
    int id_ = -1;
    bool ok_ = false;
};

}  // namespace

bool GshhgBinnedReadable() { return true; }

bool ReadGshhgBinned(const std::string& path, const std::function<void(const GshhgSegment&)>& segment,
                     std::string& error, common::Progress* progress) {
    NcFile nc(path);
    if (!nc.ok()) {
        error = "cannot open " + path + " as a netCDF file";
        return false;
    }
    int minutes = 0, nx = 0, ny = 0;
    if (!nc.Scalar("Bin_size_in_minutes", minutes, error) || !nc.Scalar("N_bins_in_360_longitude_range", nx, error) ||
        !nc.Scalar("N_bins_in_180_degree_latitude_range", ny, error))
        return false;
    // The world is 21600 minutes round and 10800 from pole to pole: bins of 60 minutes need nx 360
    // and ny 180. The products are taken in 64 bits so that a huge count cannot wrap into a match,
    // and with `minutes` positive the equalities also make nx and ny positive.
    if (minutes <= 0 || minutes > 10800 || int64_t(nx) * minutes != 21600 || int64_t(ny) * minutes != 10800) {
        error = path + ": the bins do not tile the world";
        return false;
    }
    // The presence of this table tells the two layouts apart: one packs point count and level into
    // a single word, the other keeps a table for each.
    const bool shorelines = nc.Has("Embedded_npts_levels_exit_entry_for_a_segment");
    std::vector<int32_t> firstSegment, firstPoint, packed;
    std::vector<int16_t> segments, counts, levels, dx, dy;
    if (!nc.Read("Id_of_first_segment_in_a_bin", firstSegment, error) || !nc.Read("N_segments_in_a_bin", segments, error) ||
        !nc.Read("Id_of_first_point_in_a_segment", firstPoint, error) ||
        !nc.Read("Relative_longitude_from_SW_corner_of_bin", dx, error) ||
        !nc.Read("Relative_latitude_from_SW_corner_of_bin", dy, error))
        return false;
    if (shorelines) {
        if (!nc.Read("Embedded_npts_levels_exit_entry_for_a_segment", packed, error)) return false;
    } else if (!nc.Read("N_points_for_a_segment", counts, error) ||
               !nc.Read("Hierarchial_level_of_a_segment", levels, error)) {
        return false;
    }
    const size_t bins = size_t(nx) * size_t(ny), nSeg = firstPoint.size(), nPts = dx.size();
    // Once these lengths agree, the loops below need to check only the start indices and counts
    // that come from the file.
    if (firstSegment.size() != bins || segments.size() != bins || dy.size() != nPts ||
        (shorelines ? packed.size() != nSeg
                    : counts.size() != nSeg || levels.size() != nSeg)) {
        error = path + ": its tables have lengths that do not fit each other";
        return false;
    }
    // An offset is a 16-bit fraction of a bin: 0 is its south or west edge, 65535 the opposite
    // one.
    const double binDegrees = minutes / 60.0, unit = binDegrees / 65535.0;
    if (progress) {
        progress->restart(int64_t(bins));
        progress->setInfo(common::FileTitle(path));
    }
    // One object serves all segments, so a callback that wants to keep the points must copy them.
    GshhgSegment seg;
    for (size_t b = 0; b < bins; ++b) {
        const int64_t s0 = firstSegment[b], ns = segments[b];
        // Empty bins leave before the range check, so their start index may hold anything.
        if (ns == 0) continue;
        if (s0 < 0 || ns < 0 || s0 + ns > int64_t(nSeg)) {
            error = path + ": bin " + std::to_string(b) + " names segments the file does not hold";
            return false;
        }
        // Bins run west to east from the north-west corner of the world.
        const double south = 90.0 - double(b / size_t(nx) + 1) * binDegrees, west = double(b % size_t(nx)) * binDegrees;
        for (int64_t s = s0; s < s0 + ns; ++s) {
            const int64_t p0 = firstPoint[size_t(s)];
            int64_t np;
            if (shorelines) {
                // Unsigned, so the shift brings in zeros. The upper 23 bits are the point count
                // and the three below them the level: 5184 is 10 * 512 + 1 * 64, ten points at
                // level 1. The low six bits are not used here.
                const uint32_t word = uint32_t(packed[size_t(s)]);
                np = int64_t(word >> 9);
                seg.level = int((word >> 6) & 7);
            } else {
                np = counts[size_t(s)];
                seg.level = levels[size_t(s)];
            }
            if (p0 < 0 || np < 0 || p0 + np > int64_t(nPts)) {
                error = path + ": segment " + std::to_string(s) + " names points the file does not hold";
                return false;
            }
            seg.points.clear();
            // The offsets sit in signed shorts but mean 0 to 65535. The cast to uint16_t turns a
            // stored -1 back into 65535; without it the upper half would fall outside the bin.
            for (int64_t k = p0; k < p0 + np; ++k)
                seg.points.push_back({south + uint16_t(dy[size_t(k)]) * unit, west + uint16_t(dx[size_t(k)]) * unit});
            segment(seg);
        }
        // Progress counts bins and is reported at every 64th. An empty bin has already left the
        // loop body, so some of these steps are passed over.
        if (progress && (b & 63) == 0) progress->step(int64_t(b));
    }
    return true;
}

#endif

}  // namespace orva::geo
