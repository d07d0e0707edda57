/*
 * Asks for the size of a new map, weighs its memory need against what is available, and turns the
 * accepted size into a map document. One size in pixels stands behind the fields: typed pixels,
 * typed lengths and the special-size buttons lead to SetSize, which clamps and stores it, and
 * Refresh then rewrites the fields, the memory share and the button marks from it. accept builds
 * the document and keeps it until TakeDocument hands it over, so TakeDocument belongs after an
 * accepted run.
 */
#include "ui/map/new_map_dialog.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include <QApplication>
#include <QDoubleValidator>
#include <QEvent>
#include <QGuiApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPrinter>
#include <QScreen>

#include "common/display_format.h"
#include "map/canvas.h"
#include "map/packed_dib.h"
#include "ui/map/map_document.h"
#include "ui/map/map_workspace.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/help.h"
#include "ui/shell/printing.h"
#include "ui_new_map_dialog.h"

namespace orva::mapwin {

namespace {

constexpr int kMin = 10;
constexpr int kMax = 9999;

uint64_t UndoCopyBytes(int w, int h) {
    // The canvas keeps an 8-bit and a 1-bit copy of its target.
    return uint64_t(map::Dib_Size(8, w, h)) + map::Dib_Size(1, w, h);
}

// Reads entries such as "MemAvailable: 8000000 kB" word by word and turns the kilobytes into
// bytes. When the file can't be opened or the entry isn't found, 4 GiB is assumed.
uint64_t FreeMemory() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t value = 0;
    std::string unit;
    while (in >> key >> value >> unit)
        if (key == "MemAvailable:") return value * 1024;
    return uint64_t(1) << 32;
}

QString Decimal(double v) {
    return QString::number(v, 'f', 2);
}

}  // namespace

// Weighs the image together with the copies the canvas keeps of its target. Nothing available
// gives 999 instead of a division by zero, and the limit is applied before the conversion to int,
// which a huge ratio would overflow. The fraction is cut off: 45.9 gives 45.
int NewMapMemoryPercent(int width, int height, uint64_t available) {
    const uint64_t needed =
        UndoCopyBytes(width, height) + map::MapImage::MemoryNeeded(width, height);
    if (available == 0) return 999;
    const double p = double(needed) / double(available) * 100.0;
    return p >= 999 ? 999 : int(p);
}

NewMapEnvironment ReadNewMapEnvironment(QWidget* frame) {
    NewMapEnvironment env;
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        env.screen = s->size();
        // At least 1, because Refresh divides by the resolution. Without a screen the default of
        // 96 stays.
        env.screenDpiX = std::max(1, int(std::lround(s->logicalDotsPerInchX())));
        env.screenDpiY = std::max(1, int(std::lround(s->logicalDotsPerInchY())));
    }
    env.window = env.screen;
    if (frame) {
        if (auto* mdi = frame->findChild<QMdiArea*>())
            env.window = mdi->size();
        else
            env.window = frame->size();
    }
    QPrinter& p = shell::CurrentPrinter();
    env.printer.exists = true;
    env.printer.bitmaps = true;
    env.printer.resX = p.resolution();
    env.printer.resY = p.resolution();
    QRect page = p.pageLayout().paintRectPixels(p.resolution());
    env.printer.pageX = page.width();
    env.printer.pageY = page.height();
    env.freeMemory = FreeMemory();
    env.unitSystem = common::ReadMeasureSystem();
    return env;
}

// size_ refers to the caller's size when there is one, so SetSize writes through to it at once and
// a size tried before Cancel is remembered too.
NewMapDialog::NewMapDialog(QWidget* parent, const NewMapEnvironment& environment,
                           QSize* remembered)
    : QDialog(parent),
      ui_(std::make_unique<Ui::NewMapDialog>()),
      env_(environment),
      size_(remembered ? *remembered : own_) {
    ui_->setupUi(this);
    int w = size_.width(), h = size_.height();
    if (const map::MapImage* target = env_.target) {
        w = target->Width();
        h = target->Height();
        // The canvas already holds copies for the present target. They count as available, because
        // it has one target at a time and the new map's copies take their place.
        undoBytes_ = UndoCopyBytes(w, h);
    }
    if (w == 0 || h == 0) {
        w = env_.screen.width();
        h = env_.screen.height();
    }
    for (QLineEdit* e : {ui_->widthEdit, ui_->heightEdit, ui_->screenWidthEdit, ui_->screenHeightEdit, ui_->printerWidthEdit, ui_->printerHeightEdit})
        e->installEventFilter(this);
    for (QLineEdit* e : {ui_->widthEdit, ui_->heightEdit}) {
        e->setValidator(new QIntValidator(0, 99999, e));
        connect(e, &QLineEdit::textEdited, this, [this, e] { PixelEdited(e, false); });
        connect(e, &QLineEdit::editingFinished, this, [this, e] { PixelEdited(e, true); });
    }
    for (QLineEdit* e : {ui_->screenWidthEdit, ui_->screenHeightEdit, ui_->printerWidthEdit, ui_->printerHeightEdit}) {
        auto* v = new QDoubleValidator(0, 99999, 2, e);
        v->setNotation(QDoubleValidator::StandardNotation);
        // The fields use a decimal point in every locale, matching what Decimal writes and
        // PhysicalEdited parses.
        v->setLocale(QLocale::c());
        e->setValidator(v);
        connect(e, &QLineEdit::textEdited, this, [this, e] { PhysicalEdited(e, false); });
        connect(e, &QLineEdit::editingFinished, this, [this, e] { PhysicalEdited(e, true); });
    }
    const char* unit = env_.unitSystem == 1 ? "in" : "cm";
    ui_->screenLabel->setText(
        QString::asprintf("%s at %d x %d DPI", unit, env_.screenDpiX, env_.screenDpiY));
    const bool printer = env_.printer.Usable();
    if (printer)
        ui_->printerLabel->setText(
            QString::asprintf("%s at %d x %d DPI", unit, env_.printer.resX, env_.printer.resY));
    else
        ui_->printerLabel->setText(env_.printer.exists ? "Bitmap graphics not supported"
                                                : "Printer not found");
    for (QWidget* c : {static_cast<QWidget*>(ui_->pageAtScreenButton), static_cast<QWidget*>(ui_->printerWidthEdit),
                       static_cast<QWidget*>(ui_->printerByLabel), static_cast<QWidget*>(ui_->printerHeightEdit),
                       static_cast<QWidget*>(ui_->specialSizeLabel), static_cast<QWidget*>(ui_->pageAtPrinterButton)})
        c->setEnabled(printer);
    connect(ui_->screenSizeButton, &QPushButton::clicked, this,
            [this] { SetSize(env_.screen.width(), env_.screen.height()); });
    connect(ui_->windowSizeButton, &QPushButton::clicked, this,
            [this] { SetSize(env_.window.width(), env_.window.height()); });
    connect(ui_->pageAtScreenButton, &QPushButton::clicked, this,
            [this] { SetSize(PageAtScreen().width(), PageAtScreen().height()); });
    connect(ui_->pageAtPrinterButton, &QPushButton::clicked, this,
            [this] { SetSize(env_.printer.pageX, env_.printer.pageY); });
    connect(ui_->printSetupButton, &QPushButton::clicked, this, [this] {
        shell::PrintSetupDialog(this);
        // Of the fresh values only the printer's are taken. Setting the size again recomputes the
        // printer lengths at the new resolution, while the size in pixels stays.
        NewMapEnvironment fresh = ReadNewMapEnvironment(parentWidget());
        env_.printer = fresh.printer;
        SetSize(MapWidth(), MapHeight());
    });
    connect(ui_->okButton, &QPushButton::clicked, this, &NewMapDialog::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &NewMapDialog::reject);
    setProperty("helpContext", 1060);  // the dialog's own topic, for F1 and Help
    connect(ui_->helpButton, &QPushButton::clicked, this, [] { shell::ShowHelp(1060); });
    SetSize(w, h);
}

NewMapDialog::~NewMapDialog() {
    // A size edit that has the focus finishes editing as the dialog's widgets go; by then this
    // is no longer a NewMapDialog, so the edits stop talking to it first.
    for (QLineEdit* e : {ui_->widthEdit, ui_->heightEdit}) disconnect(e, nullptr, this, nullptr);
}

int NewMapDialog::MapWidth() const {
    return size_.width();
}
int NewMapDialog::MapHeight() const {
    return size_.height();
}

void NewMapDialog::Beep() {
    ++beeps;
    QApplication::beep();
}

QSize NewMapDialog::PageAtScreen() const {
    // The page's inches times the screen's resolution: 4800 pixels at 600 DPI are 8 inches, so 768
    // pixels at 96 DPI. Without a usable printer the result is an invalid size.
    if (!env_.printer.Usable()) return {};
    return QSize(int(double(env_.printer.pageX) / env_.printer.resX * env_.screenDpiX),
                 int(double(env_.printer.pageY) / env_.printer.resY * env_.screenDpiY));
}

// Leaves both sides within 10 to 9999 and beeps when that altered a value: 5 x 12000 becomes 10 x
// 9999. except is the field being typed in, whose text must not be rewritten under the cursor.
void NewMapDialog::SetSize(int width, int height, QLineEdit* except) {
    const int w = std::clamp(width, kMin, kMax), h = std::clamp(height, kMin, kMax);
    if (w != width || h != height) Beep();
    size_ = QSize(w, h);
    Refresh(except);
}

void NewMapDialog::Refresh(QLineEdit* except) {
    // PixelEdited and PhysicalEdited return at once while this is set, so writing the fields can't
    // be taken for the user's entry and change the size.
    updating_ = true;
    const int w = MapWidth(), h = MapHeight();
    // Pixels over DPI are inches, times 2.54 for centimetres: 960 pixels at 96 DPI show as 10.00
    // or 25.40.
    const double unit = env_.unitSystem == 1 ? 1.0 : 2.54;
    auto set = [&](QLineEdit* e, const QString& text) {
        if (e != except) e->setText(text);
    };
    set(ui_->widthEdit, QString::number(w));
    set(ui_->heightEdit, QString::number(h));
    set(ui_->screenWidthEdit, Decimal(double(w) / env_.screenDpiX * unit));
    set(ui_->screenHeightEdit, Decimal(double(h) / env_.screenDpiY * unit));
    if (env_.printer.Usable()) {
        set(ui_->printerWidthEdit, Decimal(double(w) / env_.printer.resX * unit));
        set(ui_->printerHeightEdit, Decimal(double(h) / env_.printer.resY * unit));
    } else {
        ui_->printerWidthEdit->clear();
        ui_->printerHeightEdit->clear();
    }
    percent_ = NewMapMemoryPercent(w, h, env_.freeMemory + undoBytes_);
    ui_->memoryLabel->setText(QString::asprintf("pixels (%d%% of available memory)", percent_));
    ui_->okButton->setEnabled(percent_ <= 90);
    const QSize size(w, h);
    ui_->screenSizeButton->setChecked(size == env_.screen);
    ui_->windowSizeButton->setChecked(size == env_.window);
    ui_->pageAtScreenButton->setChecked(env_.printer.Usable() && size == PageAtScreen());
    ui_->pageAtPrinterButton->setChecked(env_.printer.Usable() &&
                           size == QSize(env_.printer.pageX, env_.printer.pageY));
    updating_ = false;
}

// Takes a size while it is typed and again when the entry is finished. Typing 1920 ignores the 1,
// which is below 10, then sets 19, 192 and 1920. Once finished, a value out of range goes to
// SetSize and is clamped there.
void NewMapDialog::PixelEdited(QLineEdit* edit, bool finished) {
    if (updating_) return;
    bool ok = false;
    const int v = edit->text().toInt(&ok);
    if (!ok) {
        if (finished) Refresh(nullptr);
        return;
    }
    if (!finished && (v < kMin || v > kMax)) return;  // still being typed
    const bool isWidth = edit == ui_->widthEdit;
    SetSize(isWidth ? v : MapWidth(), isWidth ? MapHeight() : v, finished ? nullptr : edit);
}

// Turns a length into pixels through inches and the resolution of the field's device and axis. At
// 96 DPI, 25.4 cm are 10 inches and 960 pixels.
void NewMapDialog::PhysicalEdited(QLineEdit* edit, bool finished) {
    if (updating_) return;
    bool ok = false;
    double v = QLocale::c().toDouble(edit->text(), &ok);
    if (!ok) {
        if (finished) Refresh(nullptr);
        return;
    }
    if (env_.unitSystem != 1) v /= 2.54;
    const bool screen = edit == ui_->screenWidthEdit || edit == ui_->screenHeightEdit;
    const bool isWidth = edit == ui_->screenWidthEdit || edit == ui_->printerWidthEdit;
    const int res = screen ? (isWidth ? env_.screenDpiX : env_.screenDpiY)
                           : (isWidth ? env_.printer.resX : env_.printer.resY);
    // The small addition makes up for binary rounding before the fraction is cut off: 0.29 inches
    // at 100 DPI come out as 28.999999999999996 and would otherwise give 28 instead of 29.
    const int pixels = int(v * res + 1e-9);
    if (!finished && (pixels < kMin || pixels > kMax)) return;
    const int w = isWidth ? pixels : MapWidth(), h = isWidth ? MapHeight() : pixels;
    if (w == MapWidth() && h == MapHeight()) {
        if (finished) Refresh(nullptr);
        return;
    }
    SetSize(w, h, finished ? nullptr : edit);
}

// Sees Enter before the edit does. A value in range was already taken while it was typed, so the
// key passes on. With 20000 typed, the size has stopped at 2000 and finishing clamps it to 9999;
// that is a change, so the key is swallowed and the dialog stays open with the corrected size.
bool NewMapDialog::eventFilter(QObject* watched, QEvent* e) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter takes a changed entry; an unchanged one goes on to the default button.
            const int w = MapWidth(), h = MapHeight();
            if (edit == ui_->widthEdit || edit == ui_->heightEdit)
                PixelEdited(edit, true);
            else
                PhysicalEdited(edit, true);
            if (w != MapWidth() || h != MapHeight()) return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

bool NewMapDialog::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        // Free memory and units may have changed while the dialog was in the background.
        env_.unitSystem = common::ReadMeasureSystem();
        Refresh(nullptr);
    }
    return QDialog::event(e);
}

// Makes the image, gives it its colours and wraps it in a document, and closes the dialog only
// after that has worked. A failed Create leaves made_ empty.
void NewMapDialog::accept() {
    auto image = map::MapImage::Create(MapWidth(), MapHeight());
    if (!image) return;  // the dialog stays open
    if (const map::MapImage* target = env_.target) {
        image->Palette().CopyFrom(target->Palette());
    } else {
        image->Palette().SetRgb(0, "Background", 255, 255, 255);
    }
    image->RecountColours();
    made_ = std::make_unique<MapDocument>(std::move(image));
    made_->StartAsNewMap();
    QDialog::accept();
}

// Gives up ownership: a second call, or one without an accepted dialog, returns null.
std::unique_ptr<MapDocument> NewMapDialog::TakeDocument() {
    return std::move(made_);
}

void RunNewMapCommand(QWidget* parent, MapWorkspace& workspace) {
    shell::AppFrame* frame = shell::AppFrame::instance();
    NewMapEnvironment env = ReadNewMapEnvironment(frame);
    env.target = workspace.Canvas().TargetImage();
    NewMapDialog dialog(parent ? parent : frame, env, &workspace.NewMapSize());
    shell::CenterWindowOver(&dialog, frame);
    if (dialog.exec() != QDialog::Accepted) return;
    auto doc = dialog.TakeDocument();
    shell::DocumentManager* docs = shell::DocumentManager::instance();
    if (!doc || !docs) return;
    if (!docs->NewDocument(shell::kDocTypeMap, std::move(doc))) return;
    // A new map is normally followed by the choice of its projection.
    if (frame) {
        shell::CommandState state;
        // The state is asked first because the command may have no handler or be disabled at this
        // point.
        if (frame->queryCommandState(cmd::kPlotSetProjection, state) &&
            (state.flags & shell::CommandState::kEnabled))
            frame->routeCommand(cmd::kPlotSetProjection);
    }
}

}  // namespace orva::mapwin
