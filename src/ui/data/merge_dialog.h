#pragma once
// Dialog 7353 "Merge Parameter Input": the other data document, its fields to merge, the radius
// in kilometres and the weighting method.

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

#include "data/table_merge.h"

namespace Ui {
class MergeDialog;
}

namespace orva::data::ui {

// An open data document the merge can take values from.
struct MergeSource {
    QString name;
    DataTable* table = nullptr;
};

class MergeDialog : public QDialog {
    Q_OBJECT
public:
    MergeDialog(std::vector<MergeSource> sources, QWidget* parent = nullptr);
    ~MergeDialog() override;

    // The chosen document (index into the sources), -1 for none.
    int source() const { return source_; }
    const MergeParameters& parameters() const { return params_; }

private:
    void chooseSource(int row);
    void update();

    std::unique_ptr<Ui::MergeDialog> ui_;
    std::vector<MergeSource> sources_;
    std::vector<int> fieldIndex_;  // list row -> field of the other table
    int source_ = -1;
    MergeParameters params_;
};

}  // namespace orva::data::ui
