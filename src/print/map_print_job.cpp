#include "print/map_print_job.h"

#include <algorithm>
#include <cstring>

#include <QFont>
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

// The header (footer) in its own line at the top (bottom) of the page, which the layout keeps
// clear of the map.
void DrawLine(QPainter& painter, const std::string& text, const MapPrintLayout& layout, bool top) {
    if (text.empty()) return;
    QString line = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const int lineDots = TextLineDots(layout.PrinterResY());
    QRect box(0, top ? 0 : layout.PageDotsY() - lineDots, layout.PageDotsX(), lineDots);
    QFont font = painter.font();
    font.setPixelSize(TextFontDots(layout.PrinterResY()));
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setClipRect(box);
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, line);
    painter.restore();
}

}  // namespace

MapPrintResult PrintMapPages(const map::MapImage& map, const MapPrintLayout& pageLayout,
                             const MapPrintOptions& options, PageOutput& output,
                             const PageNotice& notice) {
    MapPrintResult result;
    // The text lines always keep the map clear of them (callers set them too, so that the
    // page count they show is the one printed).
    MapPrintLayout layout = pageLayout;
    layout.SetTextLines(!options.header.empty(), !options.footer.empty());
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
            DrawLine(*painter, options.header, layout, true);
            DrawLine(*painter, options.footer, layout, false);
            if (!output.EndPage()) return result;
            ++result.pagesPrinted;
        }
    }
    result.complete = true;
    return result;
}

}  // namespace orva::mapwin
