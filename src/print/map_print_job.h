#pragma once
// The page loop of map printing: every copy, every band of the area on its own page, with the
// header and footer lines. The pages go to a PageOutput (the printing framework's job, or a
// paged device such as a PDF writer).

#include <functional>
#include <string>

#include <QRect>

#include "map/map_image.h"
#include "print/map_print_layout.h"

class QPainter;
class QPagedPaintDevice;

namespace orva::mapwin {

class PageOutput {
public:
    virtual ~PageOutput() = default;
    // The painter of a new page in printer dots; null when the page cannot be started.
    virtual QPainter* BeginPage() = 0;
    // False when the page cannot be finished.
    virtual bool EndPage() = 0;
};

// Pages on a paged paint device (QPrinter, QPdfWriter): the first page is the device's own,
// each further one a new page. The painter ends with the object.
class PagedDeviceOutput final : public PageOutput {
public:
    explicit PagedDeviceOutput(QPagedPaintDevice& device);
    ~PagedDeviceOutput() override;
    QPainter* BeginPage() override;
    bool EndPage() override;
    // Ends the document; false when the device reported a failure.
    bool Finish();

private:
    QPagedPaintDevice& device_;
    std::unique_ptr<QPainter> painter_;
    bool started_ = false;
};

struct MapPrintOptions {
    QRect area;  // the printed rectangle of the image (the whole image when empty)
    bool centreH = false, centreV = false;
    std::string header, footer;  // UTF-8; empty prints no line
    int copies = 1;
};

struct MapPrintResult {
    int pagesPrinted = 0;
    bool complete = false;  // every page of every copy was printed
};

// page counts from 1 within its copy; pages is the count per copy the layout tells. Answering
// false stops the job after the pages printed so far.
using PageNotice = std::function<bool(int copy, int page, int pages)>;

MapPrintResult PrintMapPages(const map::MapImage& map, const MapPrintLayout& layout,
                             const MapPrintOptions& options, PageOutput& output,
                             const PageNotice& notice = {});

}  // namespace orva::mapwin
