#pragma once
// Set Map Projection: the modal dialog of the "Change Map projection" command. It offers the
// parameters of the last use again (one record for the program's run), builds the projection
// on OK and attaches it to the map, or removes the map's projection for "No Projection".

#include <QDialog>
#include <array>
#include <memory>

#include "projection/projection_refusal.h"
#include "ui/plot/projection_form.h"

class QLineEdit;
class QPushButton;

namespace orva::map {
class MapImage;
}

namespace orva::geo::ui {

class ProjectionDialog : public QDialog {
    Q_OBJECT
public:
    // The dialog for `map`, whose title goes into the caption. It starts from `remembered`, the
    // parameters of the last use, and keeps those of OK there (none: the defaults, not kept).
    ProjectionDialog(map::MapImage& map, const QString& mapTitle, QWidget* parent = nullptr,
                     ProjectionParams* remembered = nullptr);
    ~ProjectionDialog() override;

    // Runs the dialog; true when the map's projection was set or removed. A map whose
    // projection cannot be read answers false at once.
    static bool Run(map::MapImage& map, const QString& mapTitle, QWidget* parent,
                    ProjectionParams& remembered);

    // Whether the map's projection could be read when the dialog was made.
    bool usable() const { return usable_; }
    const ProjectionForm& form() const { return form_; }

public slots:
    void accept() override;

private:
    void choose(int index);
    void showValues();
    void takeEdit(QLineEdit* edit);
    // The edit that holds the value a refusal names, or null.
    QLineEdit* editFor(ProjectionField field) const;
    bool takeAllEdits();
    std::array<QLineEdit*, 5> edits() const;

    struct Ui;
    std::unique_ptr<Ui> ui_;
    map::MapImage& map_;
    ProjectionParams* remembered_;
    ProjectionForm form_;
    QPushButton* trueShapes_ = nullptr;
    bool usable_ = true;
};

}  // namespace orva::geo::ui
