#pragma once
// Dialog 7351 "Statistics": the fields, and for the selected one the records processed, the
// defined and undefined counts, minimum, maximum, mean and standard deviation.

#include <QDialog>
#include <memory>

#include "data/table_statistics.h"

namespace Ui {
class StatisticsDialog;
}

namespace orva::data::ui {

class StatisticsDialog : public QDialog {
    Q_OBJECT
public:
    explicit StatisticsDialog(TableStatistics stats, QWidget* parent = nullptr);
    ~StatisticsDialog() override;

private:
    void show(int field);

    std::unique_ptr<Ui::StatisticsDialog> ui_;
    TableStatistics stats_;
};

}  // namespace orva::data::ui
