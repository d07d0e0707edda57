#pragma once
// The two small dialogs of an algorithm run: 7355 "PLIX Run-Time Error" (Continue, Abort,
// Suppress Warnings) and 7357 "PLIX Run-Time Errors" (the last 200 messages of the error log).

#include <QDialog>
#include <QStringList>
#include <memory>

namespace Ui {
class RuntimeErrorDialog;
class ErrorListDialog;
}  // namespace Ui

namespace orva::data::ui {

class RuntimeErrorDialog : public QDialog {
    Q_OBJECT
public:
    // Ends with Accepted for Continue, Rejected for Abort (also Escape).
    RuntimeErrorDialog(const QString& message, bool suppress, QWidget* parent = nullptr);
    ~RuntimeErrorDialog() override;
    bool suppressWarnings() const;

private:
    std::unique_ptr<Ui::RuntimeErrorDialog> ui_;
};

class ErrorListDialog : public QDialog {
    Q_OBJECT
public:
    // The messages of the log in order; only the last 200 are listed.
    ErrorListDialog(const QStringList& messages, QWidget* parent = nullptr);
    ~ErrorListDialog() override;

private:
    std::unique_ptr<Ui::ErrorListDialog> ui_;
};

inline constexpr int kErrorListLimit = 200;
inline constexpr int kErrorLineLimit = 98;  // characters of a listed message

}  // namespace orva::data::ui
