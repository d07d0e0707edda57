#pragma once
// The printing framework: one current printer for the whole program, Print Setup, the default
// printer, and print jobs with the modeless abort dialog ("Printing page %u of %u", Cancel).
// When no printer is installed (the usual case on a fresh machine) the PDF printer counts as
// the default printer. A job can also print to a file, which is how tests and orva-batch
// print: a path ending in ".pdf" gives a PDF file.
//
// The page loop of a caller:
//     PrintJob job("map.o3m", outputFileOrEmpty);
//     if (!job.started()) return;
//     for (unsigned page = 1; page <= count; ++page) {
//         job.PrintPageNotice(page, count);
//         if (job.aborted() || (page > 1 && !job.newPage())) break;
//         draw(job.painter(), job.printer());
//     }
//     bool ok = job.EndPrintJob();

#include <QString>
#include <memory>

class QPainter;
class QPrinter;
class QWidget;

namespace orva::shell {

// The current printer, set up from the default printer when none is current yet.
QPrinter& CurrentPrinter();
// Whether CurrentPrinter() prints to a PDF file (no system printer is installed or chosen).
bool CurrentPrinterIsPdf();
// The print dialog in setup mode over the current printer; answers whether OK was pressed
// (the printer keeps what the dialog left either way). Command 4358.
bool PrintSetupDialog(QWidget* owner);
// Forgets the current printer and takes the system's default printer (the PDF printer when
// there is none). Answers whether a system printer was found.
bool GetDefaultPrinter();
// "%s on %s" with the printer's name and its output (port or file).
QString PrinterTitle();
// Sets `window`'s title to PrinterTitle().
void ShowPrinterInTitle(QWidget* window);

class PrintDialogAbort;

class PrintJob {
public:
    // Starts a job named documentName on the current printer, or into outputFile when given.
    // The frame is disabled and the abort dialog shown while the job runs.
    PrintJob(const QString& documentName, const QString& outputFile = {});
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    bool started() const { return painter_ != nullptr; }
    QPrinter& printer() { return *printer_; }
    QPainter& painter() { return *painter_; }

    // Shows "Printing page %u of %u" (unless aborted) and lets the abort dialog take input.
    void PrintPageNotice(unsigned page, unsigned pageCount);
    // Starts the next page; false when the job was aborted or the printer failed.
    bool newPage();
    // Whether Cancel was pressed (the dialog then shows "Aborting print").
    bool aborted() const;
    // Presses Cancel, as the user would.
    void abort();
    // Ends the job (or aborts it after Cancel) and tears it down; answers whether the printer
    // reported success (false for an aborted job). Also done by the destructor.
    bool EndPrintJob();

private:
    std::unique_ptr<QPrinter> ownPrinter_;  // a job into a file prints on a copy
    QPrinter* printer_ = nullptr;
    std::unique_ptr<QPainter> painter_;
    PrintDialogAbort* dialog_ = nullptr;
    QWidget* disabled_ = nullptr;
    bool ended_ = false;
    bool ok_ = false;
};

}  // namespace orva::shell
