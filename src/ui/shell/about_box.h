#pragma once
// The About box (dialog 7300): the program's name, description, version and legal notice over
// an embossed line drawing.

#include <QDialog>
#include <QString>
#include <vector>
#include <QPoint>

class QWidget;

namespace orva::shell {

// The version information the box shows; "<unknown>" for a field that is not there.
QString VersionValue(const QString& name);

// The drawing: a count of points, the first two bounding an ellipse; then each point with a
// negative x moves the pen to (-x, y), any other draws a line to it.
const std::vector<QPoint>& AboutDrawing();

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* owner);

protected:
    void paintEvent(QPaintEvent* event) override;
};

void AboutBox(QWidget* owner);

}  // namespace orva::shell
