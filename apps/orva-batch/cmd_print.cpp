// orva-batch print: prints a map to a PDF file as the Print dialog's OK would.

#include <cstdio>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include "batch_command.h"
#include "batch_map.h"
#include "common/safe_save.h"
#include "common/terminal_progress.h"
#include "map/map_image.h"
#include "print/map_print_job.h"
#include "print/map_print_layout.h"

namespace orva::batch {
namespace {

using namespace orva::map;
using namespace orva::mapwin;

// Pixels per inch of the screen the on-screen size refers to.
constexpr int kScreenDpi = 96;
constexpr int kDefaultPrinterDpi = 300;
// A twip is 1/1440 inch, so a stored margin of 720 comes out as 0.5 inch.
constexpr double kTwipsPerInch = 1440.0;

// Every option except the range of --select is checked before the map is loaded. The PDF is then
// built whole in memory, and OUT is first opened once all pages have succeeded, so a failed print
// leaves an earlier OUT as it was.
int RunPrint(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(
        words, {"size", "margins", "centre", "header", "footer", "copies", "select", "dpi", "page"},
        {}, error);
    if (!args) return Usage("print", error);
    if (args->Positional().size() != 2) return Usage("print", "MAP and OUT.pdf are needed");
    const std::string& in = args->Positional()[0];
    const std::string& out = args->Positional()[1];

    PrintSizeMode mode = PrintSizeMode::OnScreen;
    int percent = 100;
    if (auto s = args->Value("size")) {
        if (*s == "onscreen") {
            mode = PrintSizeMode::OnScreen;
        } else if (*s == "fit") {
            mode = PrintSizeMode::FitToPage;
        } else {
            // Anything but the two words must be a whole number: 150 gives Scale with percent 150,
            // while 9 and 10000 are refused. The percentage is used in Scale mode alone.
            auto v = ParseInteger(*s);
            if (!v || *v < 10 || *v > 9999)
                return Usage("print", "--size is onscreen, fit or a percentage from 10 to 9999");
            mode = PrintSizeMode::Scale;
            percent = int(*v);
        }
    }
    std::optional<std::vector<double>> margins;
    if (auto m = args->Value("margins")) {
        // The order here is left, right, top, bottom, unlike --select, which goes left, top,
        // right, bottom.
        margins = ParseRealList(*m, 4);
        if (!margins) return Usage("print", "--margins takes L,R,T,B in inches");
        // The range test is negated so that a NaN, for which both comparisons are false, is
        // refused as well.
        for (double v : *margins)
            if (!(v >= 0 && v < 1000)) return Usage("print", "--margins must be 0 or more inches");
    }
    bool centreH = false, centreV = false;
    if (auto c = args->Value("centre")) {
        if (*c == "h")
            centreH = true;
        else if (*c == "v")
            centreV = true;
        else if (*c == "hv" || *c == "vh")
            centreH = centreV = true;
        else
            return Usage("print", "--centre is h, v or hv");
    }
    int copies = 1;
    if (auto c = args->Value("copies")) {
        auto v = ParseInteger(*c);
        if (!v || *v < 1 || *v > 99) return Usage("print", "--copies is 1 to 99");
        copies = int(*v);
    }
    int dpi = kDefaultPrinterDpi;
    if (auto d = args->Value("dpi")) {
        auto v = ParseInteger(*d);
        if (!v || *v < 10 || *v > 2400) return Usage("print", "--dpi is 10 to 2400");
        dpi = int(*v);
    }
    QPageSize pageSize(QPageSize::A4);
    // a4 is accepted but changes nothing, as pageSize already holds it.
    if (auto p = args->Value("page")) {
        if (*p == "letter")
            pageSize = QPageSize(QPageSize::Letter);
        else if (*p != "a4")
            return Usage("print", "--page is a4 or letter");
    }
    std::optional<std::vector<double>> select;
    if (auto s = args->Value("select")) {
        select = ParseRealList(*s, 4);
        if (!select) return Usage("print", "--select takes L,T,R,B in pixels");
    }

    std::unique_ptr<MapImage> map;
    int kind = 0;
    // kNotMine gets its message here; another failure code is passed on unchanged as the exit code
    // of the command.
    int rc = LoadMap(in, map, kind);
    if (rc == kNotMine) return Fail(in + " is not a map");
    if (rc != kExitOk) return rc;

    QRect area = map->Bounds();
    if (select) {
        const auto& v = *select;
        for (double c : v)
            if (c != static_cast<int>(c) || c < 0 || c > kMaxMapSide)
                return Usage("print", "--select takes whole pixels 0 to 9999");
        const int l = static_cast<int>(v[0]), t = static_cast<int>(v[1]);
        // QRect takes a width and a height, so the right and bottom edges are exclusive:
        // 10,20,110,70 selects 100 by 50 pixels.
        const QRect r(l, t, static_cast<int>(v[2]) - l, static_cast<int>(v[3]) - t);
        // A selection that reaches past the map is trimmed to it. r is tested on its own too,
        // because reversed or equal edges give it no positive width or height, whatever the
        // intersection makes of them.
        area = r.intersected(map->Bounds());
        if (r.isEmpty() || area.isEmpty()) return Fail("the selection lies outside the map");
    }
    // Qt needs a GUI application object before it can draw text, so this comes ahead of any
    // painting.
    if (!EnsureGuiApplication()) return Fail("printing is not available");

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    int pages = 0;
    MapPrintResult result;
    {
        // The inner block ends the output and then the writer, in that order, before bytes is read
        // for saving. The buffer is declared outside because it has to outlive both.
        QPdfWriter writer(&buffer);
        writer.setResolution(dpi);
        // With zero page margins, width() and height() below cover the whole sheet, about 2480 by
        // 3508 dots for A4 at 300 dpi, and the margins given to the layout are the only ones.
        writer.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.setTitle(QString::fromStdString(in));
        writer.setCreator("ORVA");

        // The layout gets the size of the selected area, not of the whole map, so the page count
        // follows the selection.
        MapPrintLayout layout(area.size(), kScreenDpi, kScreenDpi);
        PrinterValues printer;
        printer.exists = printer.bitmaps = true;
        // Resolution and page size must be in the same dots; the writer was set to this dpi before
        // its size is read.
        printer.resX = printer.resY = dpi;
        printer.pageX = writer.width();
        printer.pageY = writer.height();
        layout.SetPrinter(printer);
        if (margins) {
            layout.SetStoredMargins((*margins)[0], (*margins)[1], (*margins)[2], (*margins)[3]);
        } else {
            QRect m = map->GetPrintMargins();  // twips: left, top, right, bottom
            // The stored rectangle is reordered to left, right, top, bottom, the order --margins
            // uses, and turned from twips into inches.
            layout.SetStoredMargins(m.left() / kTwipsPerInch, m.right() / kTwipsPerInch,
                                    m.top() / kTwipsPerInch, m.bottom() / kTwipsPerInch);
        }
        MapPrintOptions options;
        options.area = area;
        options.centreH = centreH;
        options.centreV = centreV;
        // The map's own header and footer serve only where the option yields no value.
        options.header = args->Value("header").value_or(map->GetPrintHeader());
        options.footer = args->Value("footer").value_or(map->GetPrintFooter());
        options.copies = copies;
        layout.SetTextLines(!options.header.empty(), !options.footer.empty());
        // On-screen size needs no call: the layout simply keeps the mode it started with.
        if (mode == PrintSizeMode::FitToPage) layout.SetFitToPage();
        if (mode == PrintSizeMode::Scale) layout.SetScale(percent);
        // Asked for only after printer, margins, text lines and size mode are set, since the count
        // is taken from the layout as it stands.
        pages = layout.Pages();

        common::TerminalProgress progress("print");
        // Progress counts printed pages: 3 pages in 2 copies make 6 steps.
        progress.restart(int64_t(pages) * copies);
        PagedDeviceOutput output(writer);
        int64_t done = 0;
        result = PrintMapPages(*map, layout, options, output, [&](int, int, int) {
            progress.step(done++);
            return true;
        });
        // Finish has to run while the writer still exists, and its failure counts as a failed
        // print even if every page was drawn.
        if (!output.Finish()) result.complete = false;
    }
    if (!result.complete) return Fail("cannot print the map");
    auto save = common::SafeSave::Begin(out, "DS");
    // The tests run left to right: no write without a save, and no commit after a short write, so
    // OUT is replaced only by the complete PDF.
    if (!save || save->File().Write(bytes.constData(), bytes.size()) != bytes.size() ||
        !save->Commit())
        return Fail("cannot write " + out);
    // This is the number of pages in one copy, not multiplied by --copies.
    std::printf("Pages: %d\n", pages);
    return kExitOk;
}

// The option list in this text is kept by hand; a new option must be added both here and in the
// Args::Parse call of RunPrint.
BatchRegistrar r1{
    {"print",
     "MAP OUT.pdf [--size onscreen|fit|PERCENT] [--margins L,R,T,B] [--centre h|v|hv] "
     "[--header TEXT] [--footer TEXT] [--copies N] [--select L,T,R,B] [--dpi N] "
     "[--page a4|letter]",
     "print a map to a PDF file as the Print dialog would (margins in inches; 300 dots "
     "per inch, 96 screen pixels per inch, A4 unless given); prints the pages per copy",
     10, RunPrint}};

}  // namespace
}  // namespace orva::batch
