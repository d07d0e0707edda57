// The contour point reader, on the pool as the plots run it, over a delimited text file of any
// bytes: every record gives a point inside the map or a reason, never a crash, and the counts
// add up to the records read.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "contour/contour_points.h"
#include "data/data_table.h"
#include "projection/projection.h"

using namespace orva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_points_" + std::to_string(::getpid()) + ".csv";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    data::FileSpec textFile{path, data::kTextFile, {}, false};
    textFile.format.charSet = data::kCharSetUtf8;
    auto table = data::DataTable::openFile(textFile);
    ::unlink(path.c_str());  // the open table is all the reader needs
    if (!table) return 0;
    auto projection = geo::ProjectionCreate(
        geo::MakeProjectionParams(geo::PROJ_EQUIRECTANGULAR, 358, 180, 0, 90, -90, 0, 0));
    if (!projection) std::abort();
    std::vector<data::DataTable*> tables{table.get()};
    // The last field as the value field (the reader then finds LATITUDE and LONGITUDE).
    const auto choices = contour::ValueFieldChoices(tables, table.get(), false);
    const std::string value = choices.empty() ? std::string("VALUE") : choices.back();
    auto sources = contour::ChoosePointSources(tables, table.get(), false, value);
    const geo::PixelRect rect{0, 0, 358, 180};
    contour::PointReader reader(*projection, rect, std::nullopt);
    static common::WorkerPool pool(2);
    int64_t points = 0;
    const auto status = reader.Read(
        sources,
        [&](const contour::DataPoint& p, const contour::PointSource&, int32_t) {
            if (p.x < rect.left || p.x >= rect.right || p.y < rect.top || p.y >= rect.bottom) std::abort();
            ++points;
            return true;
        },
        nullptr, &pool);
    if (status == contour::PointReader::Status::kDone) {
        int64_t all = 0;
        for (int64_t n : reader.Counts()) all += n;
        if (all != contour::TotalRecords(sources) || reader.Counts()[contour::kReasonOk] != points) std::abort();
    }
    return 0;
}
