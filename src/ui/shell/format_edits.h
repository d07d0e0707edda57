#pragma once
// The number edit and the latitude/longitude edit: character rules attached to an ordinary
// QLineEdit (so forms keep plain line edits), with the value helpers of the dialogs.
//
// Both pass digits, Backspace, "+" and "-"; number flags also ".", "E", "e"; angle flags the
// seconds mark, "'", "." and the degree sign ("d" or "D" types one), with a latitude N and S,
// with a longitude E and W. Anything else beeps and is dropped.
//
// Enter in a number edit emits enterPressed() (the dialog decides; its default button is not
// pressed). Enter or Tab in a latitude/longitude edit whose text was changed emits
// validateRequested(), as losing the focus does, so the dialog checks the text first.

#include <QObject>

class QLineEdit;

namespace orva::shell {

class FormatEdit : public QObject {
    Q_OBJECT
public:
    enum Kind { kNumber, kLatLon };
    FormatEdit(QLineEdit* edit, Kind kind, unsigned flags, int decimals);

    Kind kind() const { return kind_; }
    unsigned flags() const { return flags_; }
    int decimals() const { return decimals_; }
    void setFormat(unsigned flags, int decimals) {
        flags_ = flags;
        decimals_ = decimals;
    }
    QLineEdit* edit() const { return edit_; }

    // Whether the character may be typed under the flags; `replacement` gets what is typed
    // instead (the degree sign for "d").
    static bool Accepts(QChar c, unsigned flags, QString* replacement = nullptr);

signals:
    void enterPressed();
    void validateRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    Kind kind_;
    unsigned flags_;
    int decimals_;
};

// Attaching again only changes the format. False for no edit.
bool AttachNumberEdit(QLineEdit* edit, unsigned flags, int decimals);
bool AttachLatLonEdit(QLineEdit* edit, unsigned flags);
// The edit's filter, or none when nothing is attached.
FormatEdit* FormatEditOf(const QLineEdit* edit);

// Shows the value formatted with the edit's flags and decimals (at most 30 characters) and
// clears the modified mark. False when the value cannot be shown (the text is kept).
bool SetNumberEditValue(QLineEdit* edit, double value);
// 1 changed, 0 unchanged, -1 the value cannot be shown: parses the text (an empty or invalid
// text keeps `value`), clamps it to min..max, shows it formatted again and stores it in
// `value` when it differs.
int GetNumberEditValue(QLineEdit* edit, double& value, double min, double max);

}  // namespace orva::shell
