/*
 * Lets the user settle how a text file is split into fields, with a preview and a proposal of
 * number fields on import. format_ is the working copy: load() puts it into the controls, and the
 * handlers write each change back. Changes of delimiter, qualifier or character set pass through
 * updateOk(), which checks the combination, refreshes an open preview and renews the proposal.
 * EditTextFormat() wraps the dialog and copies the results out only on OK. The preview and the
 * proposal read just the beginning of the file.
 */
#include "ui/data/text_format_dialog.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <algorithm>
#include <string>

#include "common/code_page.h"
#include "data/field_definitions.h"
#include "data/field_names.h"
#include "data/text_codec.h"
#include "data/text_store.h"
#include "resources/strings.h"
#include "ui/shell/help.h"
#include "ui_text_format_dialog.h"

namespace orva::data::ui {

namespace {

// Bounds the preview and also the search for the names line, which works on the same bytes.
constexpr int kPreviewBytes = 4096;
// The bytes whose records the number-field proposal looks at.
constexpr int64_t kProposalBytes = 64 * 1024;

// The printable bytes of the table's text rules: 32-126, 130-140, 145-156, 159-255 except the
// no-break space.
bool IsPrintableByte(int c) {
    return (c >= 32 && c <= 126) || (c >= 130 && c <= 140) || (c >= 145 && c <= 156) ||
           (c >= 159 && c <= 255 && c != 160);
}

// The byte a one-character edit stands for (code page 1252), 0 when it holds none.
int EditByte(const QString& text) {
    if (text.isEmpty()) return 0;
    const std::string bytes = common::Utf8ToCp1252(text.left(1).toStdString());
    if (bytes.size() != 1) return 0;
    const int c = static_cast<unsigned char>(bytes[0]);
    // A question mark that was not typed marks a character the code page lacks; a typed one is a
    // valid choice.
    if (c == '?' && text.at(0) != QLatin1Char('?')) return 0;  // not in the code page
    return c;
}

// The width of the screen the widget is on: no line of the dialog is wider.
int ScreenWidth(const QWidget* w) {
    // Without any screen a width of 1024 is assumed.
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 1024;
}

// The reverse of EditByte(): turns a stored byte into text for the one-character edits.
QString ByteText(int c) {
    return QString::fromStdString(common::Cp1252ToUtf8(std::string(1, static_cast<char>(c))));
}

}  // namespace

TextFormatDialog::TextFormatDialog(const QString& path, const TextFormat& format, bool import,
                                   QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TextFormatDialog>()), path_(path),
      format_(format), import_(import) {
    ui_->setupUi(this);
    setWindowTitle(windowTitle().replace(QLatin1String("%s"), QFileInfo(path).fileName()));
    ui_->previewText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Runs before the signals are connected, so filling in the controls does not call the handlers
    // and write into format_.
    load();

    connect(ui_->fieldNamesCheck, &QCheckBox::toggled, this, [this](bool on) {
        format_.namesFlag = on;
        if (previewShown()) fillPreview();
        proposeTypes();
    });
    connect(ui_->charSetCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The order must match the entries of the combo box and the mapping in load().
        format_.charSet = i == 0 ? kCharSetPc8 : i == 1 ? kCharSetAnsi : kCharSetUtf8;
        updateOk();
    });
    for (QRadioButton* b : {ui_->commaRadio, ui_->tabRadio, ui_->spaceRadio, ui_->customDelimiterRadio})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // A switch of radio buttons raises toggled twice, for the one going off and the one
            // going on; acting on the latter handles it once.
            if (on) onDelimiterChosen();
        });
    for (QRadioButton* b : {ui_->doubleQuoteRadio, ui_->singleQuoteRadio, ui_->noQualifierRadio, ui_->customQualifierRadio})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on) onQualifierChosen();
        });
    connect(ui_->customDelimiterEdit, &QLineEdit::textChanged, this, [this] {
        // Text in the edit counts only while its radio button is chosen.
        if (ui_->customDelimiterRadio->isChecked()) onDelimiterChosen();
    });
    connect(ui_->customQualifierEdit, &QLineEdit::textChanged, this, [this] {
        if (ui_->customQualifierRadio->isChecked()) onQualifierChosen();
    });
    connect(ui_->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setProperty("helpContext", 7343);  // F1 finds the Help button's topic
    connect(ui_->helpButton, &QPushButton::clicked, this, [] { shell::ShowHelp(7343); });
    connect(ui_->previewButton, &QPushButton::clicked, this, &TextFormatDialog::showPreview);
    // Once the user ticks or unticks the proposal it is theirs.
    connect(ui_->inferTypes, &QCheckBox::clicked, this, [this] { typesTouched_ = true; });
    // The plain caption is kept before updateOk() can add field names to it, so that each proposal
    // starts from it again.
    inferText_ = ui_->inferTypes->text();

    ui_->previewButton->setEnabled(import_);
    ui_->inferTypes->setVisible(import_);
    ui_->exactNumbersCheck->setVisible(!import_);
    // Hidden before updateOk() runs, which would fill the preview if it were visible.
    ui_->previewText->hide();  // opens shortened
    ui_->nameReport->hide();
    updateOk();
    adjustSize();
    // However long the file's lines or names, the buttons stay on the screen.
    if (const QScreen* screen = this->screen()) setMaximumSize(screen->availableGeometry().size());
}

TextFormatDialog::~TextFormatDialog() = default;

// Counts how many digits of the fixed-width font fit across the screen: 1920 pixels at 8 per digit
// give 240. Both max() calls keep the result at 1 or more and the division valid.
int TextFormatDialog::previewColumns() const {
    const int advance = std::max(1, QFontMetrics(ui_->previewText->font()).horizontalAdvance(QLatin1Char('0')));
    return std::max(1, ScreenWidth(this) / advance);
}

// Chooses the controls that match format_. A delimiter that is neither tab, space nor a printable
// byte is replaced by the comma, and an unusable qualifier by none, in format_ as well, so that
// controls and values agree.
void TextFormatDialog::load() {
    ui_->fieldNamesCheck->setChecked(format_.namesFlag != 0);
    ui_->charSetCombo->setCurrentIndex(format_.charSet == kCharSetPc8    ? 0
                                 : format_.charSet == kCharSetAnsi ? 1
                                                                   : 2);
    const int d = format_.delimiter;
    if (d == 9) ui_->tabRadio->setChecked(true);
    else if (d == 32) ui_->spaceRadio->setChecked(true);
    else if (d != 44 && IsPrintableByte(d)) {
        // The text is set before the radio button, so the custom choice has its character when it
        // becomes active.
        ui_->customDelimiterEdit->setText(ByteText(d));
        ui_->customDelimiterRadio->setChecked(true);
    } else {
        ui_->commaRadio->setChecked(true);
        format_.delimiter = 44;
    }
    const int q = format_.qualifier;
    if (q == 34) ui_->doubleQuoteRadio->setChecked(true);
    else if (q == 39) ui_->singleQuoteRadio->setChecked(true);
    else if (IsPrintableByte(q)) {
        ui_->customQualifierEdit->setText(ByteText(q));
        ui_->customQualifierRadio->setChecked(true);
    } else {
        ui_->noQualifierRadio->setChecked(true);
        format_.qualifier = 0;
    }
}

// Codes are byte values: 44 comma, 9 tab, 32 space. An empty or unusable custom edit gives 0,
// which updateOk() refuses.
void TextFormatDialog::onDelimiterChosen() {
    if (ui_->commaRadio->isChecked()) format_.delimiter = 44;
    else if (ui_->tabRadio->isChecked()) format_.delimiter = 9;
    else if (ui_->spaceRadio->isChecked()) format_.delimiter = 32;
    else format_.delimiter = EditByte(ui_->customDelimiterEdit->text());
    updateOk();
}

// Here 0 also stands for a deliberate "no qualifier", so updateOk() looks at the radio button to
// tell it from an empty custom edit.
void TextFormatDialog::onQualifierChosen() {
    if (ui_->doubleQuoteRadio->isChecked()) format_.qualifier = 34;
    else if (ui_->singleQuoteRadio->isChecked()) format_.qualifier = 39;
    else if (ui_->noQualifierRadio->isChecked()) format_.qualifier = 0;
    else format_.qualifier = EditByte(ui_->customQualifierEdit->text());
    updateOk();
}

void TextFormatDialog::updateOk() {
    // One byte cannot both separate and enclose fields: a custom qualifier of 44 together with the
    // comma disables OK.
    bool ok = format_.delimiter != 0 && format_.qualifier != format_.delimiter;
    // A UTF-8 file splits only on ASCII bytes: others are parts of characters.
    if (format_.charSet == kCharSetUtf8 && (format_.delimiter > 127 || format_.qualifier > 127))
        ok = false;
    if (ui_->customQualifierRadio->isChecked() && format_.qualifier == 0) ok = false;
    ui_->okButton->setEnabled(ok);
    // Refreshed even when OK is disabled; nameChanges() copes with a missing delimiter by
    // reporting nothing.
    if (previewShown()) fillPreview();
    if (ok) proposeTypes();
}

// Asks which fields look numeric under the current format and lists them in the check box caption.
// The tick follows the proposal, on when there is at least one name, until the user has clicked
// the box; after that only the caption changes.
void TextFormatDialog::proposeTypes() {
    if (!import_ || !ui_) return;
    QStringList names;
    for (const std::string& n : ProposedNumberFields(path_.toStdString(), format_, kProposalBytes))
        names << QString::fromStdString(n);
    proposed_ = names;
    QString text = inferText_;
    if (!names.isEmpty()) {
        // Names share at most a third of the screen width, the rest being cut with an ellipsis.
        const QString list = QFontMetrics(ui_->inferTypes->font())
                                 .elidedText(names.join(QStringLiteral(", ")), Qt::ElideRight, ScreenWidth(this) / 3);
        text += QStringLiteral(" (%1)").arg(list);
    }
    ui_->inferTypes->setText(text);
    if (!typesTouched_) ui_->inferTypes->setChecked(!names.isEmpty());
}

// False on export, whatever the hidden box holds; exactNumbers() is the counterpart that is false
// on import.
bool TextFormatDialog::inferTypes() const {
    return import_ && ui_->inferTypes->isChecked();
}

bool TextFormatDialog::exactNumbers() const {
    return !import_ && ui_->exactNumbersCheck->isChecked();
}

void TextFormatDialog::setExactNumbers(bool exact) {
    ui_->exactNumbersCheck->setChecked(exact);
}

// Visibility itself is the state: the pane starts hidden and showPreview() is what opens it.
bool TextFormatDialog::previewShown() const {
    return ui_->previewText->isVisible();
}

void TextFormatDialog::showPreview() {
    if (!import_) return;
    // Opening is one-way, so the button has no further use.
    ui_->previewButton->setEnabled(false);
    ui_->previewText->show();
    fillPreview();
    adjustSize();
}

// Reads the start of the file afresh on each call and decodes it with the chosen character set, so
// a change of set shows at once. If the file cannot be opened, the pane and the name report are
// empty.
void TextFormatDialog::fillPreview() {
    QFile file(path_);
    std::string text;
    QByteArray head;
    if (file.open(QIODevice::ReadOnly)) {
        head = file.read(kPreviewBytes);
        FileToUtf8(std::string_view(head.constData(), static_cast<size_t>(head.size())),
                   format_.charSet, text);
    }
    // At most a screen's width of each line: a file of long lines (or of no lines at all)
    // would make the pane, and the dialog with it, wider than the screen.
    QStringList lines = QString::fromStdString(common::SanitizeUtf8(text)).split(QLatin1Char('\n'));
    const int columns = previewColumns();
    for (QString& line : lines) {
        // Lines are split at the line feed; the carriage return of a CR LF pair is dropped before
        // the width is measured.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.size() > columns) line.truncate(columns);
    }
    ui_->previewText->setPlainText(lines.join(QLatin1Char('\n')));
    // Takes the raw bytes, not the shortened lines, since names beyond the screen's width count
    // too.
    QStringList changes = nameChanges(head);
    const QFontMetrics labelFont(ui_->nameReport->font());
    for (QString& c : changes) c = labelFont.elidedText(c, Qt::ElideRight, ScreenWidth(this) * 3 / 4);
    ui_->nameReport->setText(changes.isEmpty() ? QString()
                                               : QString::fromUtf8(res::String(22655)) + "\n" + changes.join("\n"));
    ui_->nameReport->setVisible(!changes.isEmpty());
}

// Reports which header names would be changed to become field names. It splits the names line the
// way the format says and passes the cells to FieldNamesFromHeader(), of which only the list of
// changes is used. Without a names line or a delimiter the list is empty.
QStringList TextFormatDialog::nameChanges(const QByteArray& head) const {
    QStringList out;
    if (!format_.namesFlag || format_.delimiter == 0) return out;
    // The names line: the first line that is not blank.
    std::string_view bytes(head.constData(), static_cast<size_t>(head.size()));
    std::string_view line;
    // Each turn cuts one line off the front of bytes. For "\r\n\r\nA,B\r\n" the first two lines
    // are blank and the third leaves "A,B".
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        line = bytes.substr(0, end);
        if (const size_t cr = line.find('\r'); cr != std::string_view::npos) line = line.substr(0, cr);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (!TrimBlanks(line).empty()) break;
        // Clearing it keeps a blank last line from being taken as the names when the bytes run
        // out.
        line = {};
    }
    if (line.empty()) return out;
    std::vector<std::string> cells;
    size_t pos = 0;
    bool more = true;
    std::string raw, name;
    // ExtractField() returns the next position and reports through more whether another field
    // follows; kMaxFields bounds the loop on a very long line.
    while (more && static_cast<int>(cells.size()) < kMaxFields) {
        pos = ExtractField(line, pos, static_cast<unsigned char>(format_.delimiter),
                           static_cast<unsigned char>(format_.qualifier), &raw, more);
        // Splitting works on raw bytes because the delimiter and qualifier are byte values; each
        // cell is decoded afterwards.
        FileToUtf8(raw, format_.charSet, name);
        cells.push_back(common::SanitizeUtf8(name));
    }
    std::vector<FieldNameChange> changes;
    FieldNamesFromHeader(cells, static_cast<int>(cells.size()), &changes);
    for (const FieldNameChange& c : changes) out << QString::fromStdString(DescribeNameChange(c));
    return out;
}

// Runs the dialog modally and answers whether OK was pressed. On Cancel, format and both flags
// keep their values. Either pointer may be null when the caller has no interest in that option;
// exactNumbers also supplies the initial tick.
bool EditTextFormat(QWidget* parent, const QString& path, TextFormat& format, bool import,
                    bool* inferTypes, bool* exactNumbers) {
    TextFormatDialog dialog(path, format, import, parent);
    if (exactNumbers) dialog.setExactNumbers(*exactNumbers);
    if (dialog.exec() != QDialog::Accepted) return false;
    format = dialog.format();
    if (inferTypes) *inferTypes = dialog.inferTypes();
    if (exactNumbers) *exactNumbers = dialog.exactNumbers();
    return true;
}

}  // namespace orva::data::ui
