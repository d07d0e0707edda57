/*
 * Limits what can be typed into a line edit to the characters of a number or angle format, and
 * moves values between such a box and a double. The filter is a child object of its edit, found
 * again by name, so the format lives and dies with the widget and callers keep no pointer.
 * Attaching must come first: setting or getting a number value fails on an edit without a filter.
 * The edit's modified flag links the parts: typing sets it, writing a value clears it, and the
 * handling of Enter and Tab depends on it.
 */
#include "ui/shell/format_edits.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <string>

#include "common/display_format.h"

namespace orva::shell {

using namespace orva::common;

FormatEdit::FormatEdit(QLineEdit* edit, Kind kind, unsigned flags, int decimals)
    : QObject(edit), edit_(edit), kind_(kind), flags_(flags), decimals_(decimals) {
    setObjectName("FormatEdit");
    edit->installEventFilter(this);
}

// Judges one character, not the whole text, so "1-+" gets through and is left to the parser. With
// kFmtLatitude alone, 'n' passes, 'd' passes with the degree sign as replacement, and 'E' is
// refused.
bool FormatEdit::Accepts(QChar c, unsigned flags, QString* replacement) {
    if (replacement != nullptr) *replacement = QString(c);
    // isDigit() is also true for the digits of other scripts, hence the ASCII limit.
    if (c.isDigit() && c.unicode() < 128) return true;
    if (c == '+' || c == '-') return true;
    if (flags & (kFmtFixed | kFmtScientific)) {
        if (c == '.' || c == 'e' || c == 'E') return true;
    }
    if (flags & (kFmtLatitude | kFmtLongitude)) {
        if (c == '"' || c == '\'' || c == '.' || c == QChar(0xB0)) return true;
        if (c == 'd' || c == 'D') {
            if (replacement != nullptr) *replacement = QString(QChar(0xB0));
            return true;
        }
        const QChar u = c.toUpper();
        if ((flags & kFmtLatitude) && (u == 'N' || u == 'S')) return true;
        if ((flags & kFmtLongitude) && (u == 'E' || u == 'W')) return true;
    }
    return false;
}

bool FormatEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_ || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (kind_ == kNumber) {
                emit enterPressed();
                return true;
            }
            if (edit_->isModified()) {
                emit validateRequested();
                return true;
            }
            return false;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (kind_ == kLatLon && edit_->isModified()) {
                // The slot runs inside the emit, so the flag read next already shows its outcome.
                // A listener that rewrites the box clears the flag, and Tab moves on.
                emit validateRequested();
                // A text that did not pass keeps the focus (still modified).
                return edit_->isModified();
            }
            return false;
        default:
            break;
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint()) return false;  // editing keys
    QString typed;
    if (!Accepts(text.at(0), flags_, &typed)) {
        QApplication::beep();
        return true;
    }
    if (typed != text) {
        // insert() replaces any selection as typing would; the key itself is then swallowed so
        // that the original letter does not follow.
        edit_->insert(typed);
        return true;
    }
    return false;
}

FormatEdit* FormatEditOf(const QLineEdit* edit) {
    return edit != nullptr ? edit->findChild<FormatEdit*>("FormatEdit", Qt::FindDirectChildrenOnly)
                           : nullptr;
}

// On an edit that already has a filter only the format changes; its kind and length limit stay as
// they were.
bool AttachNumberEdit(QLineEdit* edit, unsigned flags, int decimals) {
    if (edit == nullptr) return false;
    if (FormatEdit* f = FormatEditOf(edit)) {
        f->setFormat(flags, decimals);
        return true;
    }
    new FormatEdit(edit, FormatEdit::kNumber, flags, decimals);
    edit->setMaxLength(20);
    return true;
}

bool AttachLatLonEdit(QLineEdit* edit, unsigned flags) {
    if (edit == nullptr) return false;
    if (FormatEdit* f = FormatEditOf(edit)) {
        f->setFormat(flags, f->decimals());
        return true;
    }
    new FormatEdit(edit, FormatEdit::kLatLon, flags, 0);
    return true;
}

bool SetNumberEditValue(QLineEdit* edit, double value) {
    FormatEdit* f = FormatEditOf(edit);
    if (f == nullptr) return false;
    std::string out;
    if (FormatValue(value, out, 30, f->decimals(), f->flags()) != 0) return false;
    edit->setText(QString::fromStdString(out));
    edit->setModified(false);
    return true;
}

// Returns 1 when value changed, 0 when it did not, and -1 without a filter or when formatting
// fails. Empty or unreadable text counts as the old value. With value 5, text "12" and max 10, the
// box is rewritten for 10, value becomes 10 and the answer is 1. min must not exceed max, as
// std::clamp requires.
int GetNumberEditValue(QLineEdit* edit, double& value, double min, double max) {
    FormatEdit* f = FormatEditOf(edit);
    if (f == nullptr) return -1;
    double v = value;
    double parsed = 0.0;
    const std::string text = edit->text().toStdString();
    if (!text.empty() && ParseValue(text, f->flags(), parsed) == 0) v = parsed;
    v = std::clamp(v, min, max);
    std::string out;
    if (FormatValue(v, out, 30, f->decimals(), f->flags()) != 0) return -1;
    const QString shown = QString::fromStdString(out);
    if (shown != edit->text()) {
        edit->setText(shown);
        // The value is what the text now says.
        double again = 0.0;
        if (ParseValue(out, f->flags(), again) == 0) v = again;
    }
    edit->setModified(false);
    if (v == value) return 0;
    value = v;
    return 1;
}

}  // namespace orva::shell
