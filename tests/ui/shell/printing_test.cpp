// Print jobs into PDF files: pages, the abort dialog's texts, Cancel.
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "ui/shell/app_frame.h"
#include "ui/shell/dialog_ids.h"
#include "ui/shell/printing.h"
#include "support/frame_fixture.h"

using namespace orva::shell;

class PrintingTest : public QObject {
    Q_OBJECT
private:
    // Made once for the whole run, unlike a per-test init(), so the tests share its folder and
    // must use different PDF names.
    std::unique_ptr<orva::testing::FrameFixture> fx_;  // the settings file

    static QString pdfInfo(const QString& path) {
        QProcess p;
        p.start("pdfinfo", {path});
        // A tool that does not start or takes over 20 seconds gives an empty string, which then
        // fails the page count check.
        if (!p.waitForFinished(20000)) return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void initTestCase() {
        fx_ = std::make_unique<orva::testing::FrameFixture>();
        QVERIFY(fx_->valid());
    }

    void twoPagesIntoAPdf() {
        if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        AppFrame frame;
        frame.show();
        const QString out = fx_->path("two.pdf");
        PrintJob job("two pages", out);
        QVERIFY(job.started());
        QVERIFY(!frame.isEnabled());  // only the abort dialog takes input
        // The abort dialog's labels are looked up through the frame: 1088 shows the page, 1089 the
        // destination and later the abort notice.
        auto* line = FindControl<QLabel>(&frame, 1088);
        QVERIFY(line != nullptr);
        QVERIFY(FindControl<QLabel>(&frame, 1089)->text().startsWith("to PDF on "));
        for (unsigned page = 1; page <= 2; ++page) {
            job.PrintPageNotice(page, 2);
            QCOMPARE(line->text(), QStringLiteral("Printing page %1 of 2").arg(page));
            // The job starts with its first page already open. Calling newPage() for page 1 too
            // would give three pages.
            if (page > 1) QVERIFY(job.newPage());
            job.painter().drawText(100, 100, QStringLiteral("page %1").arg(page));
        }
        QVERIFY(job.EndPrintJob());
        QVERIFY(frame.isEnabled());
        QVERIFY(FindControl<QLabel>(&frame, 1088) == nullptr);
        const QString info = pdfInfo(out);
        // The word boundary keeps a count such as 20 from matching.
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+2\\b")), qPrintable(info));
    }

    void cancelAbortsTheJob() {
        AppFrame frame;
        frame.show();
        PrintJob job("cancelled", fx_->path("cancel.pdf"));
        QVERIFY(job.started());
        job.PrintPageNotice(1, 3);
        job.abort();
        QCOMPARE(FindControl<QLabel>(&frame, 1089)->text(), QStringLiteral("Aborting print"));
        // After an abort this call must change nothing, so the label still shows page 1.
        job.PrintPageNotice(2, 3);
        QCOMPARE(FindControl<QLabel>(&frame, 1088)->text(), QStringLiteral("Printing page 1 of 3"));
        // Both calls report the abort as false, which lets a printing loop stop early.
        QVERIFY(!job.newPage());
        QVERIFY(!job.EndPrintJob());
    }

    void pdfIsTheDefaultWithoutAPrinter() {
        // Called first so that a current printer has been chosen before the checks below ask about
        // it.
        GetDefaultPrinter();
        if (!CurrentPrinterIsPdf()) QSKIP("a system printer is installed");
        QVERIFY(PrinterTitle().startsWith("PDF on "));
    }
};

QTEST_MAIN(PrintingTest)
#include "printing_test.moc"
