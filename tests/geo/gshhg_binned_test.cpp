/*
 * Builds small binned netCDF files in memory-sized tables, reads them back through ReadGshhgBinned
 * and checks the decoded levels and coordinates, in both the packed and the split layout. A good
 * file then goes through the builder into a database, where the layers set over all cells are
 * compared. The refusal test starts from the same good tables, spoils one entry at a time and
 * expects an error naming the bin or segment at fault. Without netCDF both tests are skipped,
 * since no input file can be made.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#ifdef ORVA_HAVE_NETCDF
#include <netcdf.h>
#endif

#include "geo/gshhg_binned.h"
#include "geo/wdb_builder.h"
#include "geo/wdb_file.h"

using namespace orva::geo;

namespace {

// The process id keeps parallel runs apart, but the same name gives the same path within a run, so
// each user removes its file before the name is used again.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / ("orva_gshhg_" + std::to_string(::getpid()) + "_" + name)).string();
}

#ifdef ORVA_HAVE_NETCDF
// A binned file of 90° bins (4 by 2): the tables as given, in the shoreline layout (one packed
// word a segment) or the border and river one (counts and levels apart).
struct Binned {
    // One entry a bin, counted eastwards along a row and from the northern row down. A bin with a
    // count of 0 is empty, whatever its first segment says.
    std::vector<int> firstSegment = std::vector<int>(8, 0);
    std::vector<short> segments = std::vector<short>(8, 0);
    // firstPoint has one entry a segment and indexes dx and dy, which run on through all segments
    // without a break.
    std::vector<int> firstPoint, packed;
    std::vector<short> counts, levels, dx, dy;
    bool shorelines = true;

    // A failed ASSERT leaves only this method, so the caller carries on and its own read then
    // fails too.
    void Write(const std::string& path) const {
        int nc = 0, scalar = 0, binDim = 0, segDim = 0, ptDim = 0;
        ASSERT_EQ(nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &nc), NC_NOERR);
        nc_def_dim(nc, "Dimension_of_scalar", 1, &scalar);
        // The lengths come from firstSegment, firstPoint and dx alone, and the puts below read
        // that many values from every vector. So segments, dy and packed (or counts and levels)
        // must match them in size. An empty vector would make its dimension unlimited, as netCDF
        // takes length 0 that way.
        nc_def_dim(nc, "Dimension_of_bin_arrays", firstSegment.size(), &binDim);
        nc_def_dim(nc, "Dimension_of_segment_arrays", firstPoint.size(), &segDim);
        nc_def_dim(nc, "Dimension_of_point_arrays", dx.size(), &ptDim);
        int v[11];
        nc_def_var(nc, "Bin_size_in_minutes", NC_INT, 1, &scalar, &v[0]);
        nc_def_var(nc, "N_bins_in_360_longitude_range", NC_INT, 1, &scalar, &v[1]);
        nc_def_var(nc, "N_bins_in_180_degree_latitude_range", NC_INT, 1, &scalar, &v[2]);
        nc_def_var(nc, "Id_of_first_segment_in_a_bin", NC_INT, 1, &binDim, &v[3]);
        nc_def_var(nc, "N_segments_in_a_bin", NC_SHORT, 1, &binDim, &v[4]);
        nc_def_var(nc, "Id_of_first_point_in_a_segment", NC_INT, 1, &segDim, &v[5]);
        nc_def_var(nc, "Relative_longitude_from_SW_corner_of_bin", NC_SHORT, 1, &ptDim, &v[6]);
        nc_def_var(nc, "Relative_latitude_from_SW_corner_of_bin", NC_SHORT, 1, &ptDim, &v[7]);
        if (shorelines) {
            nc_def_var(nc, "Embedded_npts_levels_exit_entry_for_a_segment", NC_INT, 1, &segDim, &v[8]);
        } else {
            nc_def_var(nc, "N_points_for_a_segment", NC_SHORT, 1, &segDim, &v[9]);
            nc_def_var(nc, "Hierarchial_level_of_a_segment", NC_SHORT, 1, &segDim, &v[10]);
        }
        nc_enddef(nc);
        // 5400 minutes are 90°, which gives 360 / 90 = 4 columns and 180 / 90 = 2 rows, the 8 bins
        // of the default tables.
        const int minutes = 5400, nx = 4, ny = 2;
        nc_put_var_int(nc, v[0], &minutes);
        nc_put_var_int(nc, v[1], &nx);
        nc_put_var_int(nc, v[2], &ny);
        nc_put_var_int(nc, v[3], firstSegment.data());
        nc_put_var_short(nc, v[4], segments.data());
        nc_put_var_int(nc, v[5], firstPoint.data());
        nc_put_var_short(nc, v[6], dx.data());
        nc_put_var_short(nc, v[7], dy.data());
        if (shorelines) {
            nc_put_var_int(nc, v[8], packed.data());
        } else {
            nc_put_var_short(nc, v[9], counts.data());
            nc_put_var_short(nc, v[10], levels.data());
        }
        ASSERT_EQ(nc_close(nc), NC_NOERR);
    }
};

// Bin 1 is the north-east quarter of the western half: 0..90N, 90..180E. Bin 4 is 90..0S,
// 0..90E. Fractions are of 65535.
Binned TwoSegments(bool shorelines) {
    Binned b;
    b.shorelines = shorelines;
    b.firstSegment[1] = 0;
    b.segments[1] = 1;
    b.firstSegment[4] = 1;
    b.segments[4] = 1;
    // Segment 0 owns points 0 to 2 and segment 1 points 3 and 4, so the counts below must be 3 and
    // 2.
    b.firstPoint = {0, 3};
    // The file type is a signed short, so 32768 is stored as -32768 and 65535 as -1; the reader
    // has to take them as unsigned to get half a bin and a whole one.
    b.dx = {0, short(32768), short(65535), 100};
    b.dy = {0, 16384, short(65535), 200};
    b.dx.push_back(0);
    b.dy.push_back(0);
    // The point count starts at bit 9 and the level takes bits 6 to 8: 3 << 9 | 2 << 6 is 3 points
    // of level 2. The six low bits are filled but not checked by the tests. The split layout uses
    // other levels, 3 and 1, so the two cases cannot be mistaken for each other.
    if (shorelines) b.packed = {3 << 9 | 2 << 6 | 1 << 3 | 2, 2 << 9 | 6 << 6 | 4 << 3 | 4};
    else b.counts = {3, 2}, b.levels = {3, 1};
    return b;
}
#endif

}  // namespace

TEST(GshhgBinned, BinsSegmentsAndLevelsDecode) {
#ifndef ORVA_HAVE_NETCDF
    GTEST_SKIP() << "built without netCDF (scripts/bootstrap geography installs libnetcdf-dev)";
#else
    for (bool shorelines : {true, false}) {
        const std::string path = TempPath(shorelines ? "s.nc" : "b.nc");
        TwoSegments(shorelines).Write(path);
        std::vector<GshhgSegment> got;
        std::string error;
        ASSERT_TRUE(ReadGshhgBinned(path, [&](const GshhgSegment& s) { got.push_back(s); }, error)) << error;
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].level, shorelines ? 2 : 3);
        EXPECT_EQ(got[1].level, shorelines ? 6 : 1);
        ASSERT_EQ(got[0].points.size(), 3u);
        ASSERT_EQ(got[1].points.size(), 2u);
        EXPECT_DOUBLE_EQ(got[0].points[0].lat, 0.0);
        EXPECT_DOUBLE_EQ(got[0].points[0].lon, 90.0);
        // 16384 / 65535 of 90° is 22.50034, and 32768 / 65535 is 45.00069 east of the bin's edge
        // at 90, hence the tolerance.
        EXPECT_NEAR(got[0].points[1].lat, 22.5, 1e-3);
        EXPECT_NEAR(got[0].points[1].lon, 135.0, 1e-3);
        EXPECT_DOUBLE_EQ(got[0].points[2].lat, 90.0);
        EXPECT_DOUBLE_EQ(got[0].points[2].lon, 180.0);
        // Bin 4 has its south-west corner at 90°S, 0°E, so offsets are added to -90 and 0.
        EXPECT_NEAR(got[1].points[0].lat, -90.0 + 200 * 90.0 / 65535, 1e-9);
        EXPECT_NEAR(got[1].points[0].lon, 100 * 90.0 / 65535, 1e-9);

        // The builder files the levels in their layers.
        WdbBuilder builder;
        ASSERT_TRUE(builder.AddGshhsFile(path, shorelines ? WdbSourceKind::Shorelines : WdbSourceKind::Borders, error))
            << error;
        WdbBuildReport report;
        ASSERT_TRUE(builder.Write(TempPath("out.wdb"), report, error)) << error;
        WdbDatabase db;
        ASSERT_TRUE(db.Open(TempPath("out.wdb")));
        uint32_t layers = 0;
        // The union tells which layers occur anywhere, not in which cell; comparing it for
        // equality also catches a stray layer.
        for (int cell = 0; cell < kWdbCells; ++cell) layers |= db.CellLayers(cell);
        EXPECT_EQ(layers, shorelines ? (1u << 1 | 1u << 6) : (1u << kWdbMaritimeLayer | 1u << 23));
        std::filesystem::remove(path);
        std::filesystem::remove(TempPath("out.wdb"));
    }
#endif
}

// Tables that point past each other are refused with the reason, as are files that are not
// netCDF at all.
TEST(GshhgBinned, HostileTablesAreRefused) {
#ifndef ORVA_HAVE_NETCDF
    GTEST_SKIP() << "built without netCDF (scripts/bootstrap geography installs libnetcdf-dev)";
#else
    struct Case {
        const char* what;
        // A lambda without captures converts to this plain function pointer.
        void (*spoil)(Binned&);
        const char* reason;
    } cases[] = {
        {"a bin naming a segment past the end", [](Binned& b) { b.segments[4] = 5; }, "bin 4"},
        {"a negative first segment", [](Binned& b) { b.firstSegment[1] = -1; }, "bin 1"},
        {"a segment naming points past the end", [](Binned& b) { b.packed[1] = 40 << 9 | 1 << 6; }, "segment 1"},
        {"a negative first point", [](Binned& b) { b.firstPoint[0] = -3; }, "segment 0"},
    };
    for (const Case& c : cases) {
        // Fresh tables for each case, so only one entry is ever wrong.
        Binned b = TwoSegments(true);
        c.spoil(b);
        const std::string path = TempPath("bad.nc");
        b.Write(path);
        std::string error;
        // The callback drops what it gets: whether good segments arrive before the refusal is left
        // open.
        EXPECT_FALSE(ReadGshhgBinned(path, [](const GshhgSegment&) {}, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        std::filesystem::remove(path);
    }
    const std::string text = TempPath("text.nc");
    FILE* f = std::fopen(text.c_str(), "w");
    std::fputs("not netCDF\n", f);
    std::fclose(f);
    std::string error;
    EXPECT_FALSE(ReadGshhgBinned(text, [](const GshhgSegment&) {}, error));
    EXPECT_NE(error.find("netCDF"), std::string::npos) << error;
    std::filesystem::remove(text);
#endif
}
