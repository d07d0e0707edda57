#pragma once
// The Print dialog of a map window: printed size (on screen, fit to page, scale), margins,
// centring, header and footer, copies, the printer and its resolution, the pages a copy takes.
// OK keeps the choices in the map; PrintMap then prints through the printing framework.

#include <QDialog>

#include <memory>

#include "print/map_print_job.h"
#include "print/map_print_layout.h"

class QLineEdit;

namespace Ui {
class MapPrintDialog;
}

namespace orva::mapwin {

class MapDocument;
class MapWindow;

// The current printer's values (the PDF printer counts as a printer).
PrinterValues ReadCurrentPrinter();

class MapPrintDialog : public QDialog {
    Q_OBJECT
public:
    // area: what is printed (the selection or the whole map); title: the document's.
    MapPrintDialog(QWidget* parent, MapDocument& document, const QRect& area, const QString& title,
                   bool selection, const PrinterValues& printer, int screenDpiX, int screenDpiY);
    ~MapPrintDialog() override;

    const MapPrintLayout& Layout() const { return layout_; }
    MapPrintOptions Options() const;
    void accept() override;

private:
    void Refresh(QLineEdit* except = nullptr);
    void MarginEdited(QLineEdit* edit, int which, bool finished);
    void ScaleEdited(bool finished);
    QString Pair(double w, double h) const;

    std::unique_ptr<Ui::MapPrintDialog> ui_;
    MapDocument& document_;
    QRect area_;
    MapPrintLayout layout_;
    int unitSystem_ = 1;
    bool updating_ = false;
};

// The Print command of a map window: the dialog, then the pages through a print job (into
// outputFile when given, as tests do). False when nothing was printed.
bool PrintMapCommand(MapWindow* parent, MapDocument& document, const QString& title,
                     const QString& outputFile = {});
// Prints with settings already chosen (the dialog's OK).
MapPrintResult PrintMapPagesToJob(MapDocument& document, const MapPrintLayout& layout,
                                  const MapPrintOptions& options, const QString& title,
                                  const QString& outputFile = {});

}  // namespace orva::mapwin
