/*
 * Prints a map or its selection, from the dialog to the last page. PrintMapCommand chooses the
 * area, runs MapPrintDialog and passes the dialog's layout and options to PrintMapPagesToJob,
 * which draws the pages through JobOutput. In the dialog, layout_ holds the scale, margins and
 * printer: the handlers change it, then Refresh fills the fields and labels from it. Lengths are
 * inches in the layout, twips in the map, and inches or centimetres on screen.
 */
#include "ui/map/map_print_dialog.h"

#include <cmath>

#include <QDoubleValidator>
#include <QGuiApplication>
#include <QIntValidator>
#include <QPainter>
#include <QPrinter>
#include <QScreen>

#include "common/display_format.h"
#include "ui/map/map_document.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_window.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/help.h"
#include "ui/shell/printing.h"
#include "ui_map_print_dialog.h"

namespace orva::mapwin {

namespace {

// Twips in an inch: the map stores its print margins in them, so half an inch is 720.
constexpr double kTwips = 1440.0;
// Kept from one use of the dialog to the next.
bool keptCentreH = false, keptCentreV = false;
int keptCopies = 1;

}  // namespace

// The page in pixels is the printable area at the printer's resolution, while the physical size is
// the whole sheet in millimetres with the fraction cut off: 215.9 becomes 215.
PrinterValues ReadCurrentPrinter() {
    PrinterValues v;
    QPrinter& p = shell::CurrentPrinter();
    v.exists = true;
    v.bitmaps = true;
    v.resX = v.resY = p.resolution();
    const QRect page = p.pageLayout().paintRectPixels(p.resolution());
    v.pageX = page.width();
    v.pageY = page.height();
    const QSizeF mm = p.pageLayout().fullRect(QPageLayout::Millimeter).size();
    v.physicalMmX = int(mm.width());
    v.physicalMmY = int(mm.height());
    return v;
}

// The fields are filled before their signals are connected, so filling them calls no handler; the
// Refresh at the end brings the labels and number fields in line with the layout.
MapPrintDialog::MapPrintDialog(QWidget* parent, MapDocument& document, const QRect& area,
                               const QString& title, bool selection, const PrinterValues& printer,
                               int screenDpiX, int screenDpiY)
    : QDialog(parent),
      ui_(std::make_unique<Ui::MapPrintDialog>()),
      document_(document),
      area_(area),
      layout_(area.size(), screenDpiX, screenDpiY) {
    ui_->setupUi(this);
    unitSystem_ = common::ReadMeasureSystem();
    setWindowTitle(selection ? QString("Print Selection [%1]").arg(title)
                             : QString("Print %1").arg(title));
    layout_.SetPrinter(printer);
    // The rectangle is just a carrier for four margins in twips, not an area: each edge is one
    // margin, and its width and height mean nothing. accept packs them the same way.
    const QRect m = document.Image().GetPrintMargins();
    layout_.SetStoredMargins(m.left() / kTwips, m.right() / kTwips, m.top() / kTwips,
                             m.bottom() / kTwips);
    ui_->onScreenSizeRadio->setChecked(true);
    ui_->centreHorizontalCheck->setChecked(keptCentreH);
    ui_->centreVerticalCheck->setChecked(keptCentreV);
    ui_->copiesSpin->setValue(keptCopies);
    ui_->headerEdit->setText(QString::fromStdString(document.Image().GetPrintHeader()));
    ui_->footerEdit->setText(QString::fromStdString(document.Image().GetPrintFooter()));
    // A header or footer takes a line of its own, which the page count follows.
    auto textLines = [this] {
        layout_.SetTextLines(!ui_->headerEdit->text().isEmpty(), !ui_->footerEdit->text().isEmpty());
    };
    // The stored header and footer were set before the connection below, so their lines have to be
    // counted once by hand.
    textLines();
    for (QLineEdit* line : {ui_->headerEdit, ui_->footerEdit})
        connect(line, &QLineEdit::textChanged, this, [this, textLines] {
            textLines();
            Refresh();
        });
    // The validator still lets a number through while it is incomplete, such as 1 on the way to
    // 150, so ScaleEdited tests the same limits again.
    ui_->scaleEdit->setValidator(new QIntValidator(10, 9999, ui_->scaleEdit));
    const Margin order[4] = {kMarginLeft, kMarginRight, kMarginTop, kMarginBottom};
    QLineEdit* edits[4] = {ui_->leftMarginEdit, ui_->rightMarginEdit, ui_->topMarginEdit, ui_->bottomMarginEdit};
    for (int i = 0; i < 4; ++i) {
        auto* v = new QDoubleValidator(0, 999, 2, edits[i]);
        // The margins are written with a decimal point by Refresh and parsed in the C locale by
        // MarginEdited; the validator must agree, or a system with a decimal comma would reject
        // them.
        v->setLocale(QLocale::c());
        v->setNotation(QDoubleValidator::StandardNotation);
        edits[i]->setValidator(v);
        QLineEdit* e = edits[i];
        const int which = order[i];
        // textEdited comes from typing alone, not from setText, so the fields Refresh writes do
        // not come back here as edits.
        connect(e, &QLineEdit::textEdited, this,
                [this, e, which] { MarginEdited(e, which, false); });
        connect(e, &QLineEdit::editingFinished, this,
                [this, e, which] { MarginEdited(e, which, true); });
    }
    connect(ui_->onScreenSizeRadio, &QRadioButton::clicked, this, [this] {
        layout_.SetOnScreen();
        Refresh();
    });
    connect(ui_->fitToPageRadio, &QRadioButton::clicked, this, [this] {
        layout_.SetFitToPage();
        Refresh();
    });
    connect(ui_->scaleRadio, &QRadioButton::clicked, this, [this] { ScaleEdited(true); });
    connect(ui_->scaleEdit, &QLineEdit::textEdited, this, [this] { ScaleEdited(false); });
    connect(ui_->scaleEdit, &QLineEdit::editingFinished, this, [this] { ScaleEdited(true); });
    connect(ui_->setupButton, &QPushButton::clicked, this, [this] {
        shell::PrintSetupDialog(this);
        // The page size and resolution may differ now, so the layout takes the printer's values
        // anew before the page count and sizes are shown.
        layout_.SetPrinter(ReadCurrentPrinter());
        // Setup may have chosen another printer or PDF file.
        ui_->printerLabel->setText(shell::PrinterTitle());
        Refresh();
    });
    connect(ui_->okButton, &QPushButton::clicked, this, &MapPrintDialog::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &MapPrintDialog::reject);
    setProperty("helpContext", cmd::kFilePrint);  // F1 finds the Help button's topic
    connect(ui_->helpButton, &QPushButton::clicked, this, [] { shell::ShowHelp(cmd::kFilePrint); });
    if (printer.exists) ui_->printerLabel->setText(shell::PrinterTitle());
    Refresh();
}

MapPrintDialog::~MapPrintDialog() = default;

// Takes inches and shows them in the user's units: 8.5 x 11 reads as 21.59 x 27.94 cm. The
// hundredths are padded to two digits, so 5 of them show as .05.
QString MapPrintDialog::Pair(double w, double h) const {
    const double u = unitSystem_ == 1 ? 1.0 : 2.54;
    TwoDecimals a = SplitTwoDecimals(w * u), b = SplitTwoDecimals(h * u);
    return QString::asprintf("%d.%.2d x %d.%.2d %s", a.whole, a.hundredths, b.whole, b.hundredths,
                             unitSystem_ == 1 ? "in" : "cm");
}

// Shows the layout's state in the fields and labels. except is the field being typed in: rewriting
// it would replace half-typed text and move the cursor. updating_ makes the edit handlers ignore
// signals raised meanwhile.
void MapPrintDialog::Refresh(QLineEdit* except) {
    updating_ = true;
    const double u = unitSystem_ == 1 ? 1.0 : 2.54;
    ui_->printedSizeLabel->setText(Pair(layout_.PrintedInchesX(), layout_.PrintedInchesY()));
    ui_->printableSizeLabel->setText(Pair(layout_.PrintableInchesX(), layout_.PrintableInchesY()));
    ui_->pagesLabel->setText(QString::asprintf("Pages: %d", layout_.Pages()));
    if (ui_->scaleEdit != except) ui_->scaleEdit->setText(QString::number(layout_.ScalePercent()));
    QLineEdit* edits[4] = {ui_->leftMarginEdit, ui_->rightMarginEdit, ui_->topMarginEdit, ui_->bottomMarginEdit};
    // The index is cast to Margin, so edits must stand in the order of that enum's values.
    for (int i = 0; i < 4; ++i)
        if (edits[i] != except) {
            TwoDecimals d = SplitTwoDecimals(layout_.MarginInches(Margin(i)) * u);
            edits[i]->setText(QString::asprintf("%d.%.2d", d.whole, d.hundredths));
        }
    ui_->resolutionLabel->setText(
        layout_.PrinterUsable()
            ? QString::asprintf("%d x %d DPI", layout_.PrinterResX(), layout_.PrinterResY())
            : QString());
    // Without a usable printer the dialog stays open for Setup, but cannot be accepted with OK.
    ui_->okButton->setEnabled(layout_.PrinterUsable());
    updating_ = false;
}

void MapPrintDialog::MarginEdited(QLineEdit* edit, int which, bool finished) {
    if (updating_) return;
    bool ok = false;
    double v = QLocale::c().toDouble(edit->text(), &ok);
    // Text that is no number yet, such as an empty field, is left alone during typing; when
    // editing ends, the layout's last margin is put back.
    if (!ok) {
        if (finished) Refresh();
        return;
    }
    // The layout takes inches: 2.54 typed in centimetres becomes 1.
    if (unitSystem_ != 1) v /= 2.54;
    layout_.SetMargin(Margin(which), v);
    Refresh(finished ? nullptr : edit);
}

void MapPrintDialog::ScaleEdited(bool finished) {
    if (updating_) return;
    bool ok = false;
    int v = ui_->scaleEdit->text().toInt(&ok);
    // Out of range counts as unfinished: typing 150 passes through 1, which changes nothing, then
    // 15 and 150, which both take effect.
    if (!ok || v < 10 || v > 9999) {
        if (finished) Refresh();
        return;
    }
    // Typing a scale selects its radio button. setChecked does not raise clicked, so this does not
    // call ScaleEdited again.
    ui_->scaleRadio->setChecked(true);
    layout_.SetScale(v);
    Refresh(finished ? nullptr : ui_->scaleEdit);
}

// Reads the fields as they stand, which also works after exec has returned. Scale and margins are
// not among the options; they go to the printing code in the layout.
MapPrintOptions MapPrintDialog::Options() const {
    MapPrintOptions o;
    o.area = area_;
    o.centreH = ui_->centreHorizontalCheck->isChecked();
    o.centreV = ui_->centreVerticalCheck->isChecked();
    o.header = ui_->headerEdit->text().toStdString();
    o.footer = ui_->footerEdit->text().toStdString();
    o.copies = ui_->copiesSpin->value();
    return o;
}

// Reached through OK. The check boxes and copies are kept for the next dialog, while header,
// footer and margins go into the map; Cancel stores none of them.
void MapPrintDialog::accept() {
    keptCentreH = ui_->centreHorizontalCheck->isChecked();
    keptCentreV = ui_->centreVerticalCheck->isChecked();
    keptCopies = ui_->copiesSpin->value();
    map::MapImage& image = document_.Image();
    image.SetPrintHeader(ui_->headerEdit->text().toStdString());
    image.SetPrintFooter(ui_->footerEdit->text().toStdString());
    // Rounded rather than cut off: 1 cm is 566.93 twips and is stored as 567.
    auto twips = [](double inches) { return int(std::lround(inches * kTwips)); };
    QRect m;
    m.setLeft(twips(layout_.MarginInches(kMarginLeft)));
    m.setRight(twips(layout_.MarginInches(kMarginRight)));
    m.setTop(twips(layout_.MarginInches(kMarginTop)));
    m.setBottom(twips(layout_.MarginInches(kMarginBottom)));
    image.SetPrintMargins(m);
    QDialog::accept();
}

namespace {

// The pages of a print job of the framework.
class JobOutput final : public PageOutput {
public:
    explicit JobOutput(shell::PrintJob& job) : job_(job) {}
    QPainter* BeginPage() override {
        // A started job already has its first page open, so newPage is called from the second page
        // on; calling it at once would leave a blank sheet in front. A null painter means no
        // further page could be begun.
        if (first_) {
            first_ = false;
            return &job_.painter();
        }
        return job_.newPage() ? &job_.painter() : nullptr;
    }
    bool EndPage() override { return !job_.aborted(); }

private:
    shell::PrintJob& job_;
    bool first_ = true;
};

}  // namespace

MapPrintResult PrintMapPagesToJob(MapDocument& document, const MapPrintLayout& layout,
                                  const MapPrintOptions& options, const QString& title,
                                  const QString& outputFile) {
    // job must be declared before out, which keeps a reference to it and draws with its painter.
    shell::PrintJob job(title, outputFile);
    if (!job.started()) return {};
    // The layout's dots are the printer's page: draw in device pixels of its printable area.
    JobOutput out(job);
    MapPrintResult r =
        PrintMapPages(document.Image(), layout, options, out, [&](int, int page, int pages) {
            // Called with the page number and page count; the answer is false once the job has
            // been aborted.
            job.PrintPageNotice(unsigned(page), unsigned(pages));
            return !job.aborted();
        });
    // Pages that were all drawn still count as incomplete when the job cannot be ended properly.
    if (!job.EndPrintJob()) r.complete = false;
    return r;
}

bool PrintMapCommand(MapWindow* parent, MapDocument& document, const QString& title,
                     const QString& outputFile) {
    const map::MapImage& image = document.Image();
    const QRect sel = image.GetSelection();
    // A selection is printed alone just while the Select tool is current; with another tool the
    // whole map is printed even if a selection exists.
    const bool selection = parent->Tools().Current() == kToolSelect && !sel.isEmpty();
    const QRect area = selection ? sel : image.Bounds();
    // Used when there is no primary screen. Measured values are rounded and kept at 1 or more, so
    // the layout never gets a resolution of zero.
    int dpiX = 96, dpiY = 96;
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        dpiX = std::max(1, int(std::lround(s->logicalDotsPerInchX())));
        dpiY = std::max(1, int(std::lround(s->logicalDotsPerInchY())));
    }
    MapPrintDialog dialog(parent, document, area, title, selection, ReadCurrentPrinter(), dpiX,
                          dpiY);
    // False stands both for a cancelled dialog and for a job that did not complete. The layout is
    // read from the dialog after exec, so the dialog has to live until printing is done.
    if (dialog.exec() != QDialog::Accepted) return false;
    return PrintMapPagesToJob(document, dialog.Layout(), dialog.Options(), title, outputFile)
        .complete;
}

}  // namespace orva::mapwin
