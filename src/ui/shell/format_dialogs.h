#pragma once
// The three display-format dialogs: Latitude and Longitude Display (7340), Number Display
// (7341) and the column format (7342). Each edits a copy of the caller's record; OK copies it
// back and, with "Default" ticked, makes it the program's default as well (kept in the
// settings file). The functions answer true when OK was pressed.

#include <QDialog>
#include <memory>

#include "common/display_format.h"

class QAbstractButton;
class QLineEdit;

namespace Ui {
class LatLonFormatForm;
class NumberFormatForm;
class ColumnFormatForm;
}  // namespace Ui

namespace orva::shell {

// Each answers false when cancelled. *makeDefault (when given) tells whether the user also
// asked for the choice to become the default: the document kind that keeps defaults stores it.
bool LatLonFormatDialog(QWidget* owner, common::LatLonFormat& format, bool* makeDefault = nullptr);
bool NumberFormatDialog(QWidget* owner, common::NumberFormat& format, bool* makeDefault = nullptr);
bool ColumnFormatDialog(QWidget* owner, common::ColumnFormat& format, bool* makeDefault = nullptr);

class LatLonFormatWindow : public QDialog {
    Q_OBJECT
public:
    LatLonFormatWindow(QWidget* owner, const common::LatLonFormat& format);
    ~LatLonFormatWindow() override;
    const common::LatLonFormat& format() const { return format_; }
    bool makeDefault() const;
    // The sample angles now shown.
    double latitudeSample() const { return samples_[0]; }
    double longitudeSample() const { return samples_[1]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose();
    void showSamples();
    void validate(int which);

    std::unique_ptr<Ui::LatLonFormatForm> ui_;
    common::LatLonFormat format_;
    double samples_[2] = {43.774444, -79.498611};
    QLineEdit* edits_[2] = {nullptr, nullptr};
};

class NumberFormatWindow : public QDialog {
    Q_OBJECT
public:
    NumberFormatWindow(QWidget* owner, const common::NumberFormat& format);
    ~NumberFormatWindow() override;
    const common::NumberFormat& format() const { return format_; }
    bool makeDefault() const;
    QString sample() const;

private:
    void choose();

    std::unique_ptr<Ui::NumberFormatForm> ui_;
    common::NumberFormat format_;
};

class ColumnFormatWindow : public QDialog {
    Q_OBJECT
public:
    ColumnFormatWindow(QWidget* owner, const common::ColumnFormat& format);
    ~ColumnFormatWindow() override;
    const common::ColumnFormat& format() const { return format_; }
    bool makeDefault() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readWidth();
    void showWidth();

    std::unique_ptr<Ui::ColumnFormatForm> ui_;
    common::ColumnFormat format_;
};

}  // namespace orva::shell
