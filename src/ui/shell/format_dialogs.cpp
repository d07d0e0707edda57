/*
 * Turns radio buttons and edit boxes into display-format records and back. Each window works on
 * its own format_: the constructor sets the controls from it, the connected signals then rewrite
 * it, and the dialog function copies it to the caller only after OK. Radio groups are runs of
 * consecutive control ids, so a button's offset in its run is what gets translated to and from the
 * stored value. The angle and width boxes rely on the FormatEdit filter for key checks and Enter,
 * and are also read when they lose focus. The default tick is only reported to the caller; nothing
 * is stored here.
 */
#include "ui/shell/format_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <string>

#include "common/settings.h"
#include "ui/shell/dialog_ids.h"
#include "ui/shell/format_edits.h"
#include "ui/shell/help.h"
#include "ui_column_format_dialog.h"
#include "ui_lat_lon_format_dialog.h"
#include "ui_number_format_dialog.h"

namespace orva::shell {

using namespace orva::common;

namespace {

constexpr double kNumberSample = 1234.56789;

// The radio button of `index` in a run of ids starting at `first`, checked.
void CheckRadio(QWidget* dialog, int first, int index) {
    if (auto* r = FindControl<QRadioButton>(dialog, first + index)) r->setChecked(true);
}

// Gives the offset of the checked button within the run, or the fallback when none is checked or
// found.
int CheckedRadio(QWidget* dialog, int first, int count, int fallback) {
    for (int i = 0; i < count; ++i) {
        if (auto* r = FindControl<QRadioButton>(dialog, first + i); r != nullptr && r->isChecked()) return i;
    }
    return fallback;
}

void ConnectRadios(QWidget* dialog, int first, int count, const std::function<void()>& changed) {
    for (int i = 0; i < count; ++i) {
        if (auto* r = FindControl<QRadioButton>(dialog, first + i)) {
            // A change of choice toggles two buttons, one off and one on. Reacting only to the one
            // going on runs the callback once. The callback is captured by value because it must
            // outlive this call.
            QObject::connect(r, &QRadioButton::toggled, dialog, [changed](bool on) {
                if (on) changed();
            });
        }
    }
}

// OK, Cancel and Help of the forms, and the help context of F1.
void ConnectButtons(QDialog* dialog, int helpContext) {
    dialog->setProperty("helpContext", helpContext);
    QObject::connect(FindControl<QPushButton>(dialog, 1), &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(FindControl<QPushButton>(dialog, 2), &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(FindControl<QPushButton>(dialog, 8), &QPushButton::clicked, dialog,
                     [helpContext] { ShowHelp(helpContext); });
}

}  // namespace

// --- Latitude and Longitude Display ---

LatLonFormatWindow::LatLonFormatWindow(QWidget* owner, const LatLonFormat& format)
    : QDialog(owner), ui_(std::make_unique<Ui::LatLonFormatForm>()), format_(format) {
    // The form must be built first: everything below looks up controls that setupUi creates.
    ui_->setupUi(this);
    ConnectButtons(this, 4867);
    CheckRadio(this, 12369, format_.style == 0 ? 0 : 1);
    // Clamping makes sure some button is checked for a value out of range: a hemisphere of 7
    // checks the fourth button, offset 3.
    CheckRadio(this, 12371, std::clamp(format_.hemisphere, 0, 3));
    CheckRadio(this, 12375, std::clamp(format_.precision, 0, 3));
    // Connected only after the buttons are set. Otherwise checking them would run choose() and
    // then showSamples(), which uses edits_ while its pointers are still null.
    for (int first : {12369, 12371, 12375}) ConnectRadios(this, first, first == 12369 ? 2 : 4, [this] { choose(); });
    edits_[0] = ui_->latitudeEdit;
    edits_[1] = ui_->longitudeEdit;
    for (int i = 0; i < 2; ++i) {
        QLineEdit* e = edits_[i];
        // Flags of 0 are only a start; showSamples() below sets the real ones. The filter must be
        // attached before FormatEditOf can find it for the connection.
        AttachLatLonEdit(e, 0);
        e->installEventFilter(this);
        connect(FormatEditOf(e), &FormatEdit::validateRequested, this, [this, i] { validate(i); });
        // While a sample is being typed in, OK waits for it to be checked.
        connect(e, &QLineEdit::textEdited, this, [this] { FindControl<QPushButton>(this, 1)->setEnabled(false); });
    }
    showSamples();
}

// Defined here, where the form class is complete, because unique_ptr needs the full type to delete
// it. The other two windows do the same.
LatLonFormatWindow::~LatLonFormatWindow() = default;

bool LatLonFormatWindow::makeDefault() const {
    return ui_->defaultCheck->isChecked();
}

void LatLonFormatWindow::choose() {
    format_.style = CheckedRadio(this, 12369, 2, 1) == 0 ? 0 : 1;
    format_.hemisphere = CheckedRadio(this, 12371, 4, 2);
    format_.precision = CheckedRadio(this, 12375, 4, 1);
    showSamples();
}

// Rewrites both boxes from the stored angles in the current format. The boxes end up unmodified
// and OK is enabled again, which ends the wait begun by typing.
void LatLonFormatWindow::showSamples() {
    for (int i = 0; i < 2; ++i) {
        const FlagsAndDecimals fd = LatLonFormatToFlags(format_, i == 0);
        // The filter is already attached, so this only changes its flags. The keys a box takes
        // thus follow the chosen format.
        AttachLatLonEdit(edits_[i], fd.flags);
        std::string out;
        FormatLatLon(samples_[i], out, 19, fd.decimals, fd.flags);
        edits_[i]->setText(QString::fromStdString(out));
        edits_[i]->setModified(false);
    }
    FindControl<QPushButton>(this, 1)->setEnabled(true);
}

// Takes over a typed angle if it parses. If not, the stored sample stays, showSamples() puts its
// text back, and the box gets the focus again with everything selected.
void LatLonFormatWindow::validate(int which) {
    QLineEdit* e = edits_[which];
    // A box left untouched is not parsed, so its sample keeps full precision instead of being cut
    // to the digits shown.
    if (!e->isModified()) return;
    const FlagsAndDecimals fd = LatLonFormatToFlags(format_, which == 0);
    double value = 0.0;
    const uint32_t rc = ParseLatLon(e->text().toStdString(), fd.flags, value);
    const bool ok = rc == 0;
    if (ok) samples_[which] = value;
    showSamples();
    if (!ok) {
        QApplication::beep();
        // Put off until the event loop runs again, because this may be called from within a
        // FocusOut event, while the focus is still moving. With the edit as context, the call is
        // dropped if the edit is destroyed first.
        QTimer::singleShot(0, e, [e] {
            e->setFocus();
            e->selectAll();
        });
    }
}

bool LatLonFormatWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        for (int i = 0; i < 2; ++i) {
            // Opening a popup such as the context menu takes the focus too, but does not count as
            // leaving the box.
            if (watched == edits_[i] && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                validate(i);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// On Cancel neither format nor *makeDefault is written, so a caller must not read the latter
// unless the answer is true.
bool LatLonFormatDialog(QWidget* owner, LatLonFormat& format, bool* makeDefault) {
    LatLonFormatWindow dialog(owner, format);
    if (dialog.exec() != QDialog::Accepted) return false;
    format = dialog.format();
    if (makeDefault != nullptr) *makeDefault = dialog.makeDefault();
    return true;
}

// --- Number Display ---

namespace {
// Each flag allows one open dialog of its kind. A second call made while it is up returns false at
// once, just as Cancel does. The flag is cleared right after exec(), before the result is looked
// at, so both outcomes release it.
bool g_numberOpen = false;
bool g_columnOpen = false;
}  // namespace

NumberFormatWindow::NumberFormatWindow(QWidget* owner, const NumberFormat& format)
    : QDialog(owner), ui_(std::make_unique<Ui::NumberFormatForm>()), format_(format) {
    ui_->setupUi(this);
    ConnectButtons(this, 13057);
    CheckRadio(this, 12384, (format_.notation & kFmtScientific) ? 1 : 0);
    // The four buttons stand for 0, 2, 4 and 6 decimals. A count of 5 gives 5 / 2 = 2, the third
    // button, and the choose() call below then stores 4; a count of 9 is clamped to offset 3 and
    // becomes 6.
    CheckRadio(this, 12386, std::clamp(format_.decimals / 2, 0, 3));
    ConnectRadios(this, 12384, 2, [this] { choose(); });
    ConnectRadios(this, 12386, 4, [this] { choose(); });
    // The buttons were set before they were connected, so the first sample has to be asked for
    // here.
    choose();
}

NumberFormatWindow::~NumberFormatWindow() = default;

bool NumberFormatWindow::makeDefault() const {
    return ui_->defaultCheck->isChecked();
}

QString NumberFormatWindow::sample() const {
    return ui_->sampleEdit->text();
}

void NumberFormatWindow::choose() {
    format_.notation = CheckedRadio(this, 12384, 2, 0) == 1 ? 2 : 1;
    format_.decimals = CheckedRadio(this, 12386, 4, 1) * 2;
    std::string out;
    // A number that cannot be formatted shows as an empty sample.
    if (FormatNumber(kNumberSample, out, 32, format_.decimals, format_.notation) != 0) out.clear();
    ui_->sampleEdit->setText(QString::fromStdString(out));
}

bool NumberFormatDialog(QWidget* owner, NumberFormat& format, bool* makeDefault) {
    if (g_numberOpen) return false;
    g_numberOpen = true;
    NumberFormatWindow dialog(owner, format);
    const bool ok = dialog.exec() == QDialog::Accepted;
    g_numberOpen = false;
    if (!ok) return false;
    format = dialog.format();
    if (makeDefault != nullptr) *makeDefault = dialog.makeDefault();
    return true;
}

// --- Column ---

ColumnFormatWindow::ColumnFormatWindow(QWidget* owner, const ColumnFormat& format)
    : QDialog(owner), ui_(std::make_unique<Ui::ColumnFormatForm>()), format_(format) {
    ui_->setupUi(this);
    ConnectButtons(this, 13058);
    // Alignment runs from 1 to 3 and the buttons from 0 to 2: alignment 2 checks id 12401, and
    // reading that button back adds the 1 again.
    CheckRadio(this, 12400, std::clamp(format_.alignment, 1, 3) - 1);
    ConnectRadios(this, 12400, 3, [this] { format_.alignment = CheckedRadio(this, 12400, 3, 2) + 1; });
    // The angle kind of filter is used for a plain number because it takes Enter and Tab only
    // while the text is modified. The number kind would swallow every Enter, and the dialog's
    // default button would never get it.
    AttachLatLonEdit(ui_->widthEdit, kFmtFixed | kFmtScientific);
    ui_->widthEdit->installEventFilter(this);
    connect(FormatEditOf(ui_->widthEdit), &FormatEdit::validateRequested, this, [this] { readWidth(); });
    // OK takes what is typed, as leaving the box would.
    connect(this, &QDialog::accepted, this, [this] { readWidth(); });
    showWidth();
}

ColumnFormatWindow::~ColumnFormatWindow() = default;

bool ColumnFormatWindow::makeDefault() const {
    return ui_->defaultCheck->isChecked();
}

void ColumnFormatWindow::showWidth() {
    std::string out;
    FormatNumber(format_.width, out, 7, 2, kFmtFixed);
    ui_->widthEdit->setText(QString::fromStdString(out));
    ui_->widthEdit->setModified(false);
}

// Stores the typed width, held between 0 and 64: typing 70 beeps and stores 64. Text that does not
// parse beeps and keeps the old width. Either way showWidth() clears the modified flag, so a
// FocusOut and an OK in a row do not handle the same text twice.
void ColumnFormatWindow::readWidth() {
    QLineEdit* e = ui_->widthEdit;
    if (!e->isModified()) return;
    double value = 0.0;
    if (ParseNumber(e->text().toStdString(), value) != 0) {
        QApplication::beep();
    } else {
        if (value < 0.0 || value > 64.0) QApplication::beep();
        format_.width = std::clamp(value, 0.0, 64.0);
    }
    showWidth();
}

bool ColumnFormatWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->widthEdit && event->type() == QEvent::FocusOut) readWidth();
    return QDialog::eventFilter(watched, event);
}

bool ColumnFormatDialog(QWidget* owner, ColumnFormat& format, bool* makeDefault) {
    if (g_columnOpen) return false;
    g_columnOpen = true;
    ColumnFormatWindow dialog(owner, format);
    const bool ok = dialog.exec() == QDialog::Accepted;
    g_columnOpen = false;
    if (!ok) return false;
    format = dialog.format();
    if (makeDefault != nullptr) *makeDefault = dialog.makeDefault();
    return true;
}

}  // namespace orva::shell
