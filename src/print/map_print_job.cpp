#include "print/map_print_job.h"

#include <algorithm>
#include <cstring>

#include <QPagedPaintDevice>
#include <QPainter>

#include "map/display_palette.h"

namespace orva::mapwin {

PagedDeviceOutput::PagedDeviceOutput(QPagedPaintDevice& device) : device_(device) {}

PagedDeviceOutput::~PagedDeviceOutput() {
    Finish();
}

QPainter* PagedDeviceOutput::BeginPage() {
    if (!started_) {
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(&device_)) {
            painter_.reset();
            return nullptr;
        }
        started_ = true;
        return painter_.get();
    }
    if (!painter_ || !device_.newPage()) return nullptr;
    return painter_.get();
}

bool PagedDeviceOutput::EndPage() {
    return painter_ != nullptr;
}

bool PagedDeviceOutput::Finish() {
    if (!painter_) return started_ == false;
    bool ok = painter_->end();
    painter_.reset();
    return ok;
}

namespace {

// The band's pixels in their real colours.
QImage BandImage(const map::MapImage& map, const QRect& rect, const QList<QRgb>& colours) {
    QImage band(rect.size(), QImage::Format_Indexed8);
    if (band.isNull()) return band;
    band.setColorTable(colours);
    for (int y = 0; y < rect.height(); ++y)
        std::memcpy(band.scanLine(y), map.Image().constScanLine(rect.top() + y) + rect.left(),
                    size_t(rect.width()));
    return band;
}

void DrawLine(QPainter& painter, const std::string& text, int pageWidth, bool top, int pageHeight) {
    if (text.empty()) return;
    QString line = QString::fromUtf8(text.data(), qsizetype(text.size()));
    QRect box(0, 0, pageWidth, pageHeight);
    painter.setPen(Qt::black);
    painter.drawText(
        box, Qt::AlignHCenter | (top ? Qt::AlignTop : Qt::AlignBottom) | Qt::TextSingleLine, line);
}

}  // namespace

MapPrintResult PrintMapPages(const map::MapImage& map, const MapPrintLayout& layout,
                             const MapPrintOptions& options, PageOutput& output,
                             const PageNotice& notice) {
    MapPrintResult result;
    QRect area = options.area.isEmpty() ? map.Bounds() : options.area.intersected(map.Bounds());
    if (area.isEmpty()) return result;
    auto table = map::DisplayPalette_ColourTable(map.Palette());
    QList<QRgb> colours(table.begin(), table.end());
    const std::vector<PrintBand> bands = PrintBands(layout, options.centreH, options.centreV);
    const int pages = layout.Pages();
    for (int copy = 1; copy <= std::max(1, options.copies); ++copy) {
        int page = 0;
        for (const PrintBand& band : bands) {
            ++page;
            if (notice && !notice(copy, page, pages)) return result;
            QPainter* painter = output.BeginPage();
            if (!painter) return result;
            // A layout made for a larger area than the map still prints only the map.
            const QRect source = band.source.translated(area.topLeft()) & area;
            QImage bits = source.isEmpty() ? QImage() : BandImage(map, source, colours);
            if (!bits.isNull()) painter->drawImage(band.dest, bits);
            // The lines go over the picture, so that a map printed without margins keeps them.
            DrawLine(*painter, options.header, layout.PageDotsX(), true, layout.PageDotsY());
            DrawLine(*painter, options.footer, layout.PageDotsX(), false, layout.PageDotsY());
            if (!output.EndPage()) return result;
            ++result.pagesPrinted;
        }
    }
    result.complete = true;
    return result;
}

}  // namespace orva::mapwin
