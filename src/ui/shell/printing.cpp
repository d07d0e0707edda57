/*
 * Keeps the program's current printer and runs print jobs on it. The printer lives in g_printer,
 * made on first use by GetDefaultPrinter and changed in place by PrintSetupDialog; with no system
 * default it writes a PDF. A PrintJob begins a painter on that printer, or on a PDF printer of its
 * own when given a file, then shows the abort dialog and disables the frame. Pages advance through
 * PrintPageNotice and newPage, and EndPrintJob undoes the set-up. Cancel only sets a flag in the
 * dialog, which newPage and EndPrintJob look at.
 */
#include "ui/shell/printing.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "resources/strings.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/dialog_ids.h"
#include "ui/shell/dialogs.h"

namespace orva::shell {
namespace {

constexpr int kCaption = 731101;      // "Print  %s"
constexpr int kPrinting = 731102;     // "Printing"
constexpr int kToPrinter = 731103;    // "to Printer"
constexpr int kToDevice = 731104;     // "to %s on %s"
constexpr int kPageNotice = 731105;   // "Printing page %u of %u"
constexpr int kAborting = 731106;     // "Aborting print"
constexpr int kOnPort = 731107;       // "%s on %s"

QString Text(int id) {
    return QString::fromUtf8(res::String(id));
}

// GetDefaultPrinter replaces this object, so a reference from CurrentPrinter, or a job printing on
// it, must not be in use across such a call.
std::unique_ptr<QPrinter> g_printer;
bool g_pdf = false;

QString DefaultPdfPath() {
    return QDir::home().filePath(QStringLiteral("orva-print.pdf"));
}

void UsePdf(QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    // Fills in a name only where there is none, so a file the user chose is kept.
    if (p.outputFileName().isEmpty()) p.setOutputFileName(DefaultPdfPath());
}

// The name and the output shown for the printer.
QString DeviceName(const QPrinter& p) {
    if (p.outputFormat() == QPrinter::PdfFormat) return QStringLiteral("PDF");
    return p.printerName();
}
QString PortName(const QPrinter& p) {
    // A native printer that prints to a file shows the file as its output too.
    if (p.outputFormat() == QPrinter::PdfFormat || !p.outputFileName().isEmpty())
        return QDir::toNativeSeparators(p.outputFileName());
    return p.printerName();
}

}  // namespace

// Answers whether the system has a default printer. g_printer is set either way, which
// CurrentPrinter relies on.
bool GetDefaultPrinter() {
    g_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (!info.isNull()) {
        g_printer->setPrinterName(info.printerName());
        g_printer->setOutputFormat(QPrinter::NativeFormat);
        g_pdf = false;
        return true;
    }
    UsePdf(*g_printer);
    g_pdf = true;
    return false;
}

QPrinter& CurrentPrinter() {
    if (!g_printer) GetDefaultPrinter();
    return *g_printer;
}

bool CurrentPrinterIsPdf() {
    return CurrentPrinter().outputFormat() == QPrinter::PdfFormat;
}

bool PrintSetupDialog(QWidget* owner) {
    // The dialog works on the shared printer itself, so what is chosen here holds for later jobs.
    QPrinter& p = CurrentPrinter();
    QPrintDialog dialog(&p, owner);
    dialog.setObjectName("PrintSetup");
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    // It chooses the printer; printing is the Print command's.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOptions(dialog.options() & ~QAbstractPrintDialog::PrintPageRange);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The user may have switched to PDF output without naming a file.
    if (p.outputFormat() == QPrinter::PdfFormat) UsePdf(p);
    g_pdf = p.outputFormat() == QPrinter::PdfFormat;
    return ok;
}

QString PrinterTitle() {
    QPrinter& p = CurrentPrinter();
    // Both places are filled in one replacement, so a "%s" within a device name cannot be mistaken
    // for the second one. The string has to contain exactly this pattern.
    return Text(kOnPort).replace(QStringLiteral("%s on %s"),
                                 DeviceName(p) + QStringLiteral(" on ") + PortName(p));
}

void ShowPrinterInTitle(QWidget* window) {
    if (window != nullptr) window->setWindowTitle(PrinterTitle());
}

// The abort dialog: "Print  %s", "Printing" / "to %s on %s", Cancel.
class PrintDialogAbort : public QDialog {
public:
    PrintDialogAbort(QWidget* owner, const QString& document, const QPrinter& p)
        : QDialog(owner) {
        setObjectName("APPDLG_ABORTPRINT");
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        setWindowTitle(Text(kCaption).replace("%s", document));
        line1_ = new QLabel(Text(kPrinting), this);
        NameControl(line1_, QStringLiteral("pageLabel"), 1088);
        line1_->setAlignment(Qt::AlignCenter);
        QString to = Text(kToDevice);
        // Each step takes the first "%s" still left: the device, then the output. With a PDF
        // printer the line begins "to PDF on" and goes on with the file's path.
        to.replace(to.indexOf("%s"), 2, DeviceName(p));
        to.replace(to.indexOf("%s"), 2, PortName(p));
        line2_ = new QLabel(to.contains("%s") ? Text(kToPrinter) : to, this);
        NameControl(line2_, QStringLiteral("deviceLabel"), 1089);
        line2_->setAlignment(Qt::AlignCenter);
        cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
        NameControl(cancel_, QStringLiteral("cancelButton"), 2);
        connect(cancel_, &QPushButton::clicked, this, [this] { abort(); });
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(line1_);
        layout->addWidget(line2_);
        layout->addWidget(cancel_, 0, Qt::AlignHCenter);
        setMinimumWidth(280);
        CenterWindowOver(this, owner);
        // Shown without exec, so the printing code carries on; clicks on Cancel arrive when the
        // job processes events.
        show();
    }
    // Raises the flag and tells the user. The dialog stays up until EndPrintJob deletes it, after
    // reading the flag.
    void abort() {
        aborted_ = true;
        cancel_->setEnabled(false);
        line2_->setText(Text(kAborting));
    }
    bool aborted() const { return aborted_; }
    void notice(const QString& text) { line1_->setText(text); }

protected:
    // Escape counts as Cancel; the base class would hide the dialog while the job is still
    // running.
    void reject() override { abort(); }

private:
    QLabel* line1_;
    QLabel* line2_;
    QPushButton* cancel_;
    bool aborted_ = false;
};

PrintJob::PrintJob(const QString& documentName, const QString& outputFile) {
    QPrinter& current = CurrentPrinter();
    if (!outputFile.isEmpty()) {
        // A copy of the current printer's page set-up, printing into the file.
        ownPrinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        ownPrinter_->setPageLayout(current.pageLayout());
        ownPrinter_->setResolution(current.resolution());
        ownPrinter_->setCopyCount(current.copyCount());
        ownPrinter_->setOutputFormat(QPrinter::PdfFormat);
        ownPrinter_->setOutputFileName(outputFile);
        printer_ = ownPrinter_.get();
    } else {
        // Borrowed from g_printer; ownPrinter_ stays empty in this case.
        printer_ = &current;
    }
    printer_->setDocName(documentName);
    painter_ = std::make_unique<QPainter>();
    // Leaves before the dialog is made and the frame disabled, so a failed start has neither to
    // undo.
    if (!painter_->begin(printer_)) {
        painter_.reset();
        return;
    }
    QWidget* frame = AppFrame::instance();
    // Widgets need a QApplication; under a plainer application object the job runs without a
    // dialog and cannot be cancelled from one.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        dialog_ = new PrintDialogAbort(frame, documentName, *printer_);
        // A frame that is already disabled is left alone and not remembered, so the end of the job
        // does not enable what something else had disabled.
        if (frame != nullptr && frame->isEnabled()) {
            frame->setEnabled(false);
            // Disabling the frame disables its child windows with it. As a window the dialog can
            // be enabled on its own, without which Cancel would not react.
            dialog_->setEnabled(true);
            disabled_ = frame;
        }
    }
}

// A job dropped without EndPrintJob still gives the frame back; after an explicit call this one
// does nothing.
PrintJob::~PrintJob() {
    EndPrintJob();
}

void PrintJob::PrintPageNotice(unsigned page, unsigned pageCount) {
    if (dialog_ != nullptr && !dialog_->aborted()) {
        QString text = Text(kPageNotice);
        // Replaced in order, first the page and then the count: "Printing page 2 of 5".
        text.replace(text.indexOf("%u"), 2, QString::number(page));
        text.replace(text.indexOf("%u"), 2, QString::number(pageCount));
        dialog_->notice(text);
    }
    // Repaints the notice and delivers a click on Cancel, since no event loop runs while pages are
    // being drawn.
    QCoreApplication::processEvents();
}

bool PrintJob::newPage() {
    // Runs before the test, so that a click on Cancel still waiting in the queue stops the job
    // before another page starts.
    QCoreApplication::processEvents();
    if (!started() || aborted()) return false;
    return printer_->newPage();
}

bool PrintJob::aborted() const {
    return dialog_ != nullptr && dialog_->aborted();
}

void PrintJob::abort() {
    if (dialog_ != nullptr) dialog_->abort();
}

bool PrintJob::EndPrintJob() {
    // Further calls return the result of the first.
    if (ended_) return ok_;
    ended_ = true;
    // Enabled before the dialog goes away, so that the frame can become the active window again.
    if (disabled_ != nullptr) disabled_->setEnabled(true);
    disabled_ = nullptr;
    // Read now, because aborted() asks the dialog, which is deleted below.
    const bool wasAborted = aborted();
    if (painter_) {
        if (wasAborted) printer_->abort();
        // end() stands first so that it also runs for an aborted job, which counts as failed
        // whatever end() returns.
        ok_ = painter_->end() && !wasAborted;
    }
    painter_.reset();
    delete dialog_;
    dialog_ = nullptr;
    // A PDF lands in a file the user may not see: say where it went.
    if (ok_ && printer_->outputFormat() == QPrinter::PdfFormat)
        if (auto* frame = qobject_cast<QMainWindow*>(AppFrame::instance()); frame != nullptr)
            frame->statusBar()->showMessage(
                QStringLiteral("Printed to %1").arg(QDir::toNativeSeparators(printer_->outputFileName())));
    return ok_;
}

}  // namespace orva::shell
