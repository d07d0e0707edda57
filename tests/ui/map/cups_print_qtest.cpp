// Printing a map through a real print queue: a CUPS queue of the PDF printer driver, which
// gives the page size, margins and resolution as a user's printer would. The test starts the
// scheduler when it is not running (as root), adds a queue of its own and removes it after.

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

#include "map/map_image.h"
#include "print/map_print_job.h"
#include "print/map_print_layout.h"
#include "support/frame_fixture.h"
#include "support/pdf_pages.h"
#include "ui/map/map_document.h"
#include "ui/map/map_document_type.h"
#include "ui/map/map_print_dialog.h"
#include "ui/shell/printing.h"

using namespace orva;
using namespace orva::mapwin;

namespace {

bool Run(const QString& program, const QStringList& args, QString* out = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000)) return false;
    if (out) *out = QString::fromLocal8Bit(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The bounding box of the red pixels of page 1, in pixels at `dpi`; null when none.
QRect RedBox(const QString& pdf, const QString& base, int dpi) {
    if (!Run("pdftoppm", {"-r", QString::number(dpi), "-f", "1", "-l", "1", "-singlefile", "-png",
                          pdf, base}))
        return {};
    QImage page(base + ".png");
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) box |= QRect(x, y, 1, 1);
        }
    return box;
}

// lpstat answers 0 either way: its words tell whether the scheduler runs.
bool SchedulerRuns() {
    QString out;
    return Run("lpstat", {"-r"}, &out) && out.contains("is running") && !out.contains("not running");
}

}  // namespace

class CupsPrintTest : public QObject {
    Q_OBJECT

    QString queue_;

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable("lpadmin").isEmpty() ||
            QStandardPaths::findExecutable("pdftoppm").isEmpty() ||
            !QFileInfo::exists("/usr/lib/cups/backend/cups-pdf"))
            QSKIP("CUPS, its PDF printer or poppler-utils are not installed (scripts/bootstrap installs them)");
        if (!SchedulerRuns()) {
            if (::geteuid() != 0) QSKIP("the CUPS scheduler is not running and only root may start it");
            // Another test may be starting it at the same moment: what counts is that it runs.
            Run("/usr/sbin/cupsd", {});
            for (int i = 0; i < 50 && !SchedulerRuns(); ++i) QTest::qWait(100);
            QVERIFY2(SchedulerRuns(), "the CUPS scheduler does not start");
        }
        queue_ = QStringLiteral("orva-test-%1").arg(::getpid());
        QVERIFY(Run("lpadmin", {"-p", queue_, "-v", "cups-pdf:/", "-E", "-m",
                                "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"}));
    }
    void cleanupTestCase() {
        // The scheduler stays: other tests (and the user) may be using it.
        if (!queue_.isEmpty()) Run("lpadmin", {"-x", queue_});
    }

    void aMapPrintsThroughTheQueue() {
        testing::FrameFixture fixture([](shell::DocumentManager& m) { RegisterMapDocuments(m); });
        fixture.frame();
        // Print Setup lists the queue, and it becomes the current printer.
        QVERIFY2(QPrinterInfo::availablePrinterNames().contains(queue_),
                 qPrintable(QPrinterInfo::availablePrinterNames().join(' ')));
        QPrinter& printer = shell::CurrentPrinter();
        // As Print Setup leaves it when the queue is chosen: the queue's output, not a file.
        printer.setPrinterName(queue_);
        printer.setOutputFileName({});
        QCOMPARE(printer.printerName(), queue_);
        QVERIFY(printer.outputFormat() == QPrinter::NativeFormat);

        // A red map about 1.5 printable widths wide at 400 % (four dots a pixel whatever the
        // printer's resolution), one inch in from the left and top.
        const PrinterValues values = ReadCurrentPrinter();
        QVERIFY(values.Usable());
        const int width = values.pageX * 3 / 16, height = values.resY / 4;
        auto image = map::MapImage::Create(width * 2, height);
        QVERIFY(image);
        image->Palette().SetRgb(0, "Red", 255, 0, 0);
        MapDocument document(std::move(image));
        MapPrintLayout layout(QSize(width * 2, height), 96, 96);
        layout.SetPrinter(values);
        layout.SetScale(400);
        layout.SetStoredMargins(1.0, 0.0, 1.0, 0.0);
        QCOMPARE(layout.Pages(), 2);

        const QString title = QStringLiteral("orvacups%1").arg(::getpid());
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        MapPrintResult r = PrintMapPagesToJob(document, layout, MapPrintOptions{}, title, {});
        QVERIFY(r.complete);
        QCOMPARE(r.pagesPrinted, 2);

        // The queue writes its PDF into the user's PDF folder, named after the job.
        const QDir out(QDir::home().filePath("PDF"));
        QString pdf;
        for (int i = 0; i < 300 && pdf.isEmpty(); ++i) {
            for (const QFileInfo& f : out.entryInfoList({title + "*.pdf"}, QDir::Files))
                if (f.lastModified() >= before && f.size() > 0) pdf = f.filePath();
            if (pdf.isEmpty()) QTest::qWait(100);
        }
        QVERIFY2(!pdf.isEmpty(), "the queue wrote no PDF");
        QTest::qWait(500);  // the driver may still be closing the file
        QCOMPARE(orva::test::PdfPages(pdf), 2);

        // The map's top-left corner lies one inch inside the printer's printable area.
        const int dpi = 100;
        const QRect red = RedBox(pdf, fixture.path("page"), dpi);
        QVERIFY(!red.isNull());
        const QRectF printable = printer.pageRect(QPrinter::Inch);
        QVERIFY(std::abs(red.left() - (printable.left() + 1.0) * dpi) <= 2);
        QVERIFY(std::abs(red.top() - (printable.top() + 1.0) * dpi) <= 2);
        // The first page holds the columns of one band, four dots each.
        const int printedDots = std::min(width * 2, layout.BandSize().first) * 4;
        QVERIFY(std::abs(red.width() - double(printedDots) / values.resX * dpi) <= 2);
        QFile::remove(pdf);
    }
};

QTEST_MAIN(CupsPrintTest)
#include "cups_print_qtest.moc"
