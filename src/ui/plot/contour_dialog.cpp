/*
 * Edits one ContourSetup and draws it on the active map from the open data tables. The controls
 * mirror setup_: a handler changes setup_, then showLists(), showStyle() or showGrid() writes the
 * controls anew from it, and updateControls() enables what fits. updating_ is set while the lists
 * and style controls are rewritten, so that their signals are not taken for edits by the user.
 * Grid sizes are held in pixels and pass through the active map's scale whenever they are shown or
 * typed. plot() hands setup_ and the tables to PlotContours() inside runPlot(), together with a
 * command line that repeats the plot.
 */
#include "ui/plot/contour_dialog.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "common/display_format.h"
#include "common/ini_file.h"
#include "common/settings.h"
#include "contour/colour_ramp.h"
#include "contour/contour_draw.h"
#include "contour/contour_file.h"
#include "contour/contour_plot.h"
#include "contour/contour_points.h"
#include "data/data_defaults.h"
#include "data/data_table.h"
#include "data/mfd_store.h"
#include "ui/data/data_document.h"
#include "map/doc_palette.h"
#include "map/map_image.h"
#include "map/fill_pattern.h"
#include "ui/map/colour_source_dialog.h"
#include "ui/map/map_document.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_window.h"
#include "ui/map/map_workspace.h"
#include "ui/shell/command_ids.h"
#include "resources/strings.h"
#include "ui/shell/dialog_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/format_edits.h"
#include "ui/shell/help.h"
#include "ui/plot/colour_ramp_dialog.h"
#include "ui_contour_dialog.h"

namespace orva::geo::ui {
namespace {

using namespace contour;

constexpr const char* kSection = "Plot contours";
constexpr const char* kDatasetKey = "Dataset";

QString Text(int id) {
    return QString::fromUtf8(res::String(id));
}

// A marker shape drawn from its rectangles, `scale` screen pixels a map pixel.
QPixmap MarkerPixmap(int shape, int scale, const QColor& colour) {
    // Offsets count from the marker's centre: adding 2 brings -2 to 2 into cells 0 to 4, and the 2
    // extra pixels leave a white border one pixel wide. At scale 3 the side is 17, the icon size
    // given to the shape combo.
    const int side = 5 * scale + 2;
    QPixmap pm(side, side);
    pm.fill(Qt::white);
    QPainter p(&pm);
    for (const MarkerRect& r : MarkerShape(shape))
        p.fillRect(1 + (r.dx + 2) * scale, 1 + (r.dy + 2) * scale, r.w * scale, r.h * scale,
                   colour);
    return pm;
}

QIcon Swatch(const ContourColour& c, const QSize& size) {
    QPixmap pm(size);
    pm.fill(QColor(c.red, c.green, c.blue));
    QPainter p(&pm);
    p.setPen(Qt::black);
    // An outline drawn with a one-pixel pen reaches one pixel past the width and height it is
    // given, so both are lowered by 1 to keep the right and bottom edges inside the pixmap.
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return QIcon(pm);
}

// Edit texts: levels in the level number format, grid values in the units.
QString NumberText(double v, int decimals) {
    // Any result but 0 means that `out` is not to be used; the number is then written with up to
    // 15 significant digits, with an exponent if it needs one.
    std::string out;
    if (common::FormatNumber(v, out, 30, decimals, common::kFmtFixed) != 0)
        return QString::number(v, 'g', 15);
    return QString::fromStdString(out);
}

// A value that is refused: a beep, and the edit keeps the focus.
void Refuse(QLineEdit* e) {
    QApplication::beep();
    // Refuse() can run while the focus is just leaving the edit, and a focus set at once would be
    // lost to that change. The zero timer waits until the event is over; with `e` as its context
    // the call is dropped if the edit is destroyed first.
    QTimer::singleShot(0, e, [e] {
        e->setFocus();
        e->selectAll();
    });
}

// Empty text, text that ParseNumber() refuses, infinities and NaN all give false, and the callers
// then make no use of v.
bool ParseEdit(const QLineEdit* e, double& v) {
    const std::string text = e->text().trimmed().toStdString();
    return !text.empty() && common::ParseNumber(text, v) == 0 && std::isfinite(v);
}

// What the user has still to give before a map that would take contours can have them, for
// the tooltip of the disabled Plot.
QString MissingForPlot(const ContourSetup& setup, const std::vector<data::DataTable*>& tables,
                       data::DataTable* chosen) {
    // The first thing lacking is the one reported, in the order in which the user has to supply
    // them. The last text is reached by elimination: colours, data and position fields are there,
    // so only records can be wanting.
    if (setup.ColourCount() == 0 || !setup.ColourInUse(0))
        return QStringLiteral("No level has a colour yet: insert the levels on the Levels page.");
    // Without "all datasets" the list holds just the chosen table, which is null when none is
    // chosen. Dropping the null here lets the test for an empty list cover that case too.
    std::vector<data::DataTable*> from;
    for (data::DataTable* t : setup.allDatasets ? tables : std::vector<data::DataTable*>{chosen})
        if (t) from.push_back(t);
    if (from.empty()) return QStringLiteral("No data is open: open the stations' data with File > Open.");
    // One table is enough, but it must have both fields itself: a latitude in one table and a
    // longitude in another do not count.
    const bool placed = std::any_of(from.begin(), from.end(), [](const data::DataTable* t) {
        return t->latitudeField() >= 0 && t->longitudeField() >= 0;
    });
    if (!placed)
        return QStringLiteral("The data has no fields named LATITUDE and LONGITUDE: name its position "
                              "fields so with Edit Fields.");
    return QStringLiteral("The data has no records with the field chosen.");
}

}  // namespace

ContourDialog::ContourDialog(QWidget* owner, mapwin::MapWorkspace& maps)
    : PlotDialog(owner, maps, Qt::Dialog), ui_(std::make_unique<Ui::ContourForm>()) {
    ui_->setupUi(this);
    // Closing the dialog deletes it, so it has to be created with new, and a plain pointer kept
    // elsewhere would dangle after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("CONDLG_MAIN");

    // The two lists side by side: position k of one belongs to position k of the other, so
    // their rows are of one height and they scroll and select together.
    const int rowHeight = std::max(fontMetrics().height() + 4, 18);
    for (QListWidget* list : {ui_->levelList, ui_->colourList}) {
        list->setUniformItemSizes(true);
        list->setIconSize(QSize(24, rowHeight - 4));
        list->setProperty("rowHeight", rowHeight);
        list->setMinimumHeight(12 * rowHeight);
    }
    // Only the colour list shows a vertical scroll bar and has room for it in its width; the level
    // list hides its own and is moved by the connections below.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    ui_->levelList->setFixedWidth(fontMetrics().horizontalAdvance("-00000000.00") + 16);
    ui_->colourList->setFixedWidth(fontMetrics().horizontalAdvance("Colour name") + 48 + scrollBar);
    ui_->levelList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui_->levelList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bars drive each other both ways without an endless loop, because setValue() sends
    // valueChanged only when the value really changes.
    connect(ui_->colourList->verticalScrollBar(), &QScrollBar::valueChanged,
            ui_->levelList->verticalScrollBar(), &QScrollBar::setValue);
    connect(ui_->levelList->verticalScrollBar(), &QScrollBar::valueChanged,
            ui_->colourList->verticalScrollBar(), &QScrollBar::setValue);
    // Selecting a row in one list selects the same row in the other, and updating_ keeps the
    // second list's signal from coming back. A level with no colour at its position leaves the
    // colour list without a current row (-1).
    connect(ui_->levelList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (updating_) return;
        updating_ = true;
        ui_->colourList->setCurrentRow(row < ui_->colourList->count() ? row : -1);
        updating_ = false;
        updateControls();
    });
    connect(ui_->colourList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (updating_) return;
        updating_ = true;
        ui_->levelList->setCurrentRow(row);
        updating_ = false;
        updateControls();
    });

    // Level list: Delete (or Remove) makes the level "unused".
    auto* remove = new QAction(tr("&Remove level"), ui_->levelList);
    remove->setShortcut(QKeySequence::Delete);
    // Both lists have an action on the Delete key. Limited to the widget with the focus, each key
    // press has one meaning; with the default window-wide context the two would be ambiguous and
    // neither would run.
    remove->setShortcutContext(Qt::WidgetShortcut);
    ui_->levelList->addAction(remove);
    ui_->levelList->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(remove, &QAction::triggered, this, &ContourDialog::removeLevel);
    connect(ui_->removeLevel, &QToolButton::clicked, this, &ContourDialog::removeLevel);

    // Colour list: edit (double click), add, delete, drag to reorder.
    auto* edit = new QAction(tr("&Edit colour..."), ui_->colourList);
    auto* add = new QAction(tr("&Add colour"), ui_->colourList);
    auto* del = new QAction(tr("&Delete colour"), ui_->colourList);
    del->setShortcut(QKeySequence::Delete);
    del->setShortcutContext(Qt::WidgetShortcut);
    ui_->colourList->addActions({edit, add, del});
    ui_->colourList->setContextMenuPolicy(Qt::ActionsContextMenu);
    ui_->colourList->setDragDropMode(QAbstractItemView::InternalMove);
    ui_->colourList->setDefaultDropAction(Qt::MoveAction);
    connect(edit, &QAction::triggered, this, [this] { editColour(ui_->colourList->currentRow()); });
    connect(ui_->editColour, &QToolButton::clicked, this,
            [this] { editColour(ui_->colourList->currentRow()); });
    connect(ui_->colourList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { editColour(ui_->colourList->row(item)); });
    connect(add, &QAction::triggered, this, &ContourDialog::addColour);
    connect(ui_->addColour, &QToolButton::clicked, this, &ContourDialog::addColour);
    connect(ui_->rampButton, &QPushButton::clicked, this, &ContourDialog::colourRamp);
    connect(del, &QAction::triggered, this, &ContourDialog::deleteColour);
    connect(ui_->deleteColour, &QToolButton::clicked, this, &ContourDialog::deleteColour);
    connect(ui_->colourList->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                if (updating_) return;
                // The model reports the row in front of which the item was dropped, counted with
                // the item still in its old place. Dragging row 1 to before row 4 gives row = 4
                // and the colour ends at 3; dragging row 4 to before row 1 gives 1, which needs no
                // correction.
                const int to = row > start ? row - 1 : row;
                setup_.MoveColour(start, to);
                // The list is rebuilt after the drop has finished.
                QTimer::singleShot(0, this, [this, to] { showLists(to); });
            });

    // Data.
    connect(ui_->datasetCombo, &QComboBox::activated, this, &ContourDialog::chooseDataset);
    // activated is sent only for a choice made by the user, not for setCurrentIndex() or a refill,
    // so the handlers of these two combos need no test of updating_.
    connect(ui_->fieldCombo, &QComboBox::activated, this,
            [this](int row) { chooseField(ui_->fieldCombo->itemText(row)); });

    // Style page.
    for (int i = 0; i < kMarkerShapeCount; ++i)
        ui_->markerShapeCombo->addItem(QIcon(MarkerPixmap(i, 3, Qt::black)), QString::number(i + 1));
    ui_->markerShapeCombo->setIconSize(QSize(17, 17));
    const std::pair<QRadioButton*, int> styles[] = {
        {ui_->linesRadio, kStyleLines}, {ui_->filledRadio, kStyleFilled}, {ui_->markersRadio, kStyleMarkers}};
    for (auto [button, style] : styles) {
        // A change of style sends toggled twice, for the button that goes off and for the one that
        // goes on; the test of `on` lets only the second through. The init-capture is there
        // because a structured binding could not be captured by name before C++20.
        connect(button, &QRadioButton::toggled, this, [this, style = style](bool on) {
            if (!on || updating_ || setup_.Style() == style) return;
            setup_.SetStyle(style);
            showLists();
            showStyle();
        });
    }
    connect(ui_->fillAboveCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (updating_ || on == setup_.FillAbove()) return;
        setup_.SetFillAbove(on);
        showLists();
    });
    connect(ui_->fillBelowCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (updating_ || on == setup_.FillBelow()) return;
        setup_.SetFillBelow(on);
        showLists();
    });
    // Connected only after the shapes were added: the first addItem() makes row 0 current and
    // would send this signal.
    connect(ui_->markerShapeCombo, &QComboBox::currentIndexChanged, this, [this](int shape) {
        if (updating_ || shape < 0) return;
        setup_.markerShape = shape;
        showStyle();
    });
    connect(ui_->valuesCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (updating_) return;
        setup_.valuesOn = on;
        showStyle();
    });

    // Levels page: a single level on Enter or on leaving the edit; a series by its button.
    for (QLineEdit* e : {ui_->insertEdit, ui_->seriesFromEdit, ui_->seriesToEdit, ui_->seriesByEdit}) {
        shell::AttachNumberEdit(e, common::kFmtFixed, 6);
        e->setMaxLength(30);
    }
    connect(shell::FormatEditOf(ui_->insertEdit), &shell::FormatEdit::enterPressed, this,
            &ContourDialog::insertLevel);
    // Enter comes through enterPressed, and leaving the edit comes through here. insertLevel()
    // clears the modified flag whether the value is taken or refused, so one text is not handled
    // twice.
    connect(ui_->insertEdit, &QLineEdit::editingFinished, this, [this] {
        if (ui_->insertEdit->isModified() && !ui_->insertEdit->text().trimmed().isEmpty()) insertLevel();
    });
    for (QLineEdit* e : {ui_->seriesFromEdit, ui_->seriesToEdit, ui_->seriesByEdit}) {
        connect(e, &QLineEdit::textChanged, this, &ContourDialog::updateControls);
        // Enter in one of the three edits stands for the button, and does nothing until the three
        // texts together make a valid series.
        connect(shell::FormatEditOf(e), &shell::FormatEdit::enterPressed, this, [this] {
            if (ui_->insertSeriesButton->isEnabled()) insertSeries();
        });
    }
    connect(ui_->insertSeriesButton, &QPushButton::clicked, this, &ContourDialog::insertSeries);

    // Grid page.
    for (int u = kUnitsPixels; u <= kUnitsNauticalMiles; ++u)
        ui_->unitsCombo->addItem(QString::fromUtf8(UnitsName(u)));
    // The handlers, showGrid() and showStyle() use row numbers and constants as the same thing,
    // for these weightings as for the units above. That holds only while each set of constants
    // starts at 0 and is added here in order without gaps.
    for (int w = kWeightEqual; w <= kWeightShepard; ++w)
        ui_->weightingCombo->addItem(QString::fromUtf8(WeightingName(w)));
    for (QLineEdit* e : {ui_->gridXEdit, ui_->gridYEdit, ui_->radiusEdit, ui_->minimumEdit}) {
        shell::AttachNumberEdit(e, common::kFmtFixed, 2);
        e->setMaxLength(12);
    }
    for (QLineEdit* e : {ui_->gridXEdit, ui_->gridYEdit, ui_->radiusEdit}) {
        connect(shell::FormatEditOf(e), &shell::FormatEdit::enterPressed, this,
                [this, e] { takeGridEdit(e); });
        // showGrid() resets the modified flag after each take, so merely passing through an edit
        // does not read its rounded text back into the grid.
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            if (e->isModified()) takeGridEdit(e);
        });
    }
    connect(shell::FormatEditOf(ui_->minimumEdit), &shell::FormatEdit::enterPressed, this,
            &ContourDialog::takeMinimum);
    connect(ui_->minimumEdit, &QLineEdit::editingFinished, this, [this] {
        if (ui_->minimumEdit->isModified()) takeMinimum();
    });
    // Only the unit in which the edits are shown and read changes; the grid keeps its pixels, and
    // showGrid() converts them anew.
    connect(ui_->unitsCombo, &QComboBox::activated, this, [this](int units) {
        setup_.radiusUnits = std::clamp(units, int(kUnitsPixels), int(kUnitsNauticalMiles));
        showGrid();
    });
    connect(ui_->weightingCombo, &QComboBox::activated, this, [this](int w) {
        setup_.weighting = std::clamp(w, int(kWeightEqual), int(kWeightShepard));
    });
    connect(ui_->enclosureCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_) setup_.enclosureRequired = on;
    });
    connect(ui_->minimumCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (updating_) return;
        setup_.minimumOn = on;
        updateControls();
    });

    // Values page.
    QComboBox* markerCombos[] = {ui_->valueField1Combo, ui_->valueField2Combo, ui_->valueField3Combo, ui_->valueField4Combo};
    for (int i = 0; i < kMarkerFieldCount; ++i) {
        markerCombos[i]->setMinimumContentsLength(12);
        // The array of combo pointers is captured by value, since the local array is gone once the
        // constructor returns. Row 0 is the blank entry that fillFields() puts first and stands
        // for no field, stored as an empty string.
        connect(markerCombos[i], &QComboBox::activated, this, [this, i, markerCombos](int row) {
            setup_.markerFields[size_t(i)] =
                row <= 0 ? std::string() : markerCombos[i]->itemText(row).toStdString();
            showStyle();
        });
    }

    connect(ui_->loadButton, &QPushButton::clicked, this, [this] {
        shell::FileDialogRequest request;
        request.titleId = kStrLoadSetupTitle;
        request.filterId = kStrLoadSetupFilter;
        request.helpContext = cmd::kPlotContours;
        if (auto path = shell::OpenFileDialog(this, request)) loadSetup(*path);
    });
    connect(ui_->saveButton, &QPushButton::clicked, this, [this] {
        shell::FileDialogRequest request;
        request.titleId = kStrSaveSetupTitle;
        request.filterId = kStrSaveSetupFilter;
        request.helpContext = cmd::kPlotContours;
        if (auto path = shell::SaveFileDialog(this, request)) {
            QString file = *path;
            // The name is completed before saveSetup() asks about replacing, so the question is
            // about the file that will really be written: "north" becomes "north.O3C", while
            // "north.txt" stays as it is.
            if (QFileInfo(file).suffix().isEmpty()) file += ".O3C";
            saveSetup(file);
        }
    });
    connectButtons(ui_->plotButton, ui_->cancelButton, ui_->helpButton, cmd::kPlotContours,
                   [this] { plot(); });

    // The caption, the datasets and Plot follow the active map and the open documents (the
    // dialog stays active beside the frame).
    followDocuments([this] { fillDatasets(); });

    ui_->colourList->setFocus();
    // The settings come first, since they give setup_ and dataset_ their values and the calls
    // below show them. refresh() gets false because the datasets and the grid have just been
    // filled.
    readSettings();
    fillDatasets();
    showLists();
    showStyle();
    showGrid();
    refresh(false);
}

ContourDialog::~ContourDialog() {
    // Called here, while ui_, setup_ and this class's own virtual methods still exist; in the base
    // class's destructor they would be gone.
    finish();
}

// --- Data ---

std::vector<data::DataTable*> ContourDialog::tables() const {
    // Follows the order of the document manager and leaves out documents without a table. The
    // methods here ask again at each use, so that documents opened or closed in between are taken
    // into account.
    std::vector<data::DataTable*> out;
    shell::DocumentManager* docs = shell::DocumentManager::instance();
    if (!docs) return out;
    for (shell::DocumentRecord* r : docs->Documents(shell::kDocTypeData))
        if (auto* d = r->contentAs<data::ui::DataDocument>(); d && d->table())
            out.push_back(d->table());
    return out;
}

// Builds the command line with which orva-batch can repeat this plot. The words are filled in only
// after each dataset concerned has passed its checks, so an early return hands back an empty list,
// which stands for a plot that cannot be repeated from files.
PlotDialog::ScriptedPlot ContourDialog::scripted(int fillPattern) const {
    using W = common::ScriptWord;
    ScriptedPlot plot{"Plot > Contours", {}, {}};
    // Marker values are written in the Text tool's font and colour.
    const bool values = setup_.Style() == contour::kStyleMarkers && setup_.valuesOn &&
                        std::any_of(setup_.markerFields.begin(), setup_.markerFields.end(),
                                    [](const std::string& f) { return !f.empty(); });
    // The data as files orva-batch reads: each must be saved as it stands.
    std::vector<W> data;
    shell::DocumentManager* docs = shell::DocumentManager::instance();
    for (shell::DocumentRecord* r : docs ? docs->Documents(shell::kDocTypeData)
                                         : std::vector<shell::DocumentRecord*>{}) {
        auto* d = r->contentAs<data::ui::DataDocument>();
        if (!d || !d->table()) continue;
        if (!setup_.allDatasets && r->title() != dataset_) continue;
        // A document without a path was never saved, and one with pending changes differs from its
        // file; in both cases the command would plot other data than the window does.
        if (r->path().isEmpty() || r->changeCount() > 0) return plot;
        // orva-batch reads a text file's columns as text: a value the window keeps as a
        // number would be written otherwise (2.50 for 2.5).
        if (values && !data::IsMfdFile(r->path().toStdString()))
            for (const std::string& name : setup_.markerFields)
                if (const int f = name.empty() ? -1 : d->table()->findField(name);
                    f >= 0 && d->table()->fieldType(f) != data::kText)
                    return plot;
        // The pairs are gathered apart from plot.words, because a later dataset may still fail its
        // check and the words must then be empty. Two datasets make four entries here.
        data.push_back({W::kText, "--data"});
        data.push_back({W::kInput, r->path().toStdString()});
    }
    if (data.empty()) return plot;
    // The setup travels as the bytes of an ini file kept in memory; the kSideFile word marks its
    // place in the command.
    common::IniFile file;
    WriteContourSetup(setup_, file);
    plot.sideBytes = file.Serialize();
    plot.words = {{W::kText, "contour"}, {W::kDocument, {}}, {W::kSideFile, "o3c"},
                  {W::kDocument, {}}};
    plot.words.insert(plot.words.end(), data.begin(), data.end());
    if (setup_.allDatasets) plot.words.push_back({W::kText, "--all"});
    plot.words.push_back({W::kText, "--fill-pattern"});
    plot.words.push_back({W::kText, std::to_string(fillPattern)});
    if (values) {
        mapwin::MapTools& tools = maps().Tools();
        const std::optional<std::string> font = FontWord(tools.TextFont());
        if (!font) {
            // The words are already in place at this point, so they must be taken back when the
            // font cannot be written as a word.
            plot.words.clear();
            return plot;
        }
        plot.words.insert(plot.words.end(),
                          {{W::kText, "--font"}, {W::kText, *font}, {W::kText, "--text-colour"},
                           {W::kText, std::to_string(tools.ColourSlot(mapwin::kSlotTextColour))}});
    }
    return plot;
}

data::DataTable* ContourDialog::chosenTable() const {
    // Null means that there is no single table to work on: all datasets are wanted, no title is
    // set, no open document bears the title, or the one that does holds no data table. Callers
    // must allow for it.
    if (setup_.allDatasets || dataset_.isEmpty()) return nullptr;
    shell::DocumentManager* docs = shell::DocumentManager::instance();
    shell::DocumentRecord* r = docs ? docs->FindDocumentByTitle(dataset_) : nullptr;
    auto* d =
        r && r->type() == shell::kDocTypeData ? r->contentAs<data::ui::DataDocument>() : nullptr;
    return d ? d->table() : nullptr;
}

void ContourDialog::fillDatasets() {
    std::vector<QString> titles;
    if (shell::DocumentManager* docs = shell::DocumentManager::instance())
        for (shell::DocumentRecord* r : docs->Documents(shell::kDocTypeData))
            if (r->contentAs<data::ui::DataDocument>()) titles.push_back(r->title());
    updating_ = true;
    ui_->datasetCombo->clear();
    for (const QString& t : titles) ui_->datasetCombo->addItem(t);
    // The entry for all datasets is offered from two documents on and is then the last row, so its
    // row equals the number of titles: with titles in rows 0 to 2 it is row 3.
    if (titles.size() >= 2) ui_->datasetCombo->addItem(Text(kStrAllDatasets));
    updating_ = false;
    // The chosen document, else the first; "All open datasets" while there are two or more.
    if (setup_.allDatasets && titles.size() < 2) setup_.allDatasets = false;
    // This relies on allDatasets having been settled just above. When closing a document leaves
    // only one, the flag is cleared first, and this test can then move dataset_ to a title that is
    // still open.
    if (!setup_.allDatasets && std::find(titles.begin(), titles.end(), dataset_) == titles.end())
        dataset_ = titles.empty() ? QString() : titles.front();
    ui_->datasetCombo->setCurrentIndex(setup_.allDatasets ? int(titles.size())
                                                   : ui_->datasetCombo->findText(dataset_));
    fillFields();
}

void ContourDialog::chooseDataset(int row) {
    if (row < 0) return;
    const QString text = ui_->datasetCombo->itemText(row);
    // One document makes 1 row and two make 3, the entry for all datasets included. So only from 3
    // rows on does the last row mean all of them; with a single row it is an ordinary dataset.
    setup_.allDatasets = ui_->datasetCombo->count() >= 3 && row == ui_->datasetCombo->count() - 1;
    if (!setup_.allDatasets) dataset_ = text;
    fillFields();
    updateControls();
}

void ContourDialog::fillFields() {
    const std::vector<data::DataTable*> all = tables();
    data::DataTable* chosen = chosenTable();
    // Runs before the combos are filled, because it works on setup_, and setup_.valueField is what
    // the field combo shows afterwards. With no data open setup_ is left alone.
    if (!all.empty()) ChooseValueField(setup_, all, chosen);
    const std::vector<std::string> names = ValueFieldChoices(all, chosen, setup_.allDatasets);
    updating_ = true;
    ui_->fieldCombo->clear();
    QComboBox* markerCombos[] = {ui_->valueField1Combo, ui_->valueField2Combo, ui_->valueField3Combo, ui_->valueField4Combo};
    for (QComboBox* c : markerCombos) {
        c->clear();
        c->addItem(QString());
    }
    for (const std::string& n : names) {
        const QString name = QString::fromStdString(n);
        ui_->fieldCombo->addItem(name);
        for (QComboBox* c : markerCombos) c->addItem(name);
    }
    // MatchFixedString ignores case, so a setup that says "depth" finds the field DEPTH. A name
    // that is not found gives -1, which leaves the combo without a selection.
    ui_->fieldCombo->setCurrentIndex(
        ui_->fieldCombo->findText(QString::fromStdString(setup_.valueField), Qt::MatchFixedString));
    // A marker field that the listed names lack is shown as the blank row 0, but its name stays in
    // setup_, so it can appear again once data with that field is open.
    for (int i = 0; i < kMarkerFieldCount; ++i) {
        const QString name = QString::fromStdString(setup_.markerFields[size_t(i)]);
        markerCombos[i]->setCurrentIndex(
            name.isEmpty() ? 0
                           : std::max(0, markerCombos[i]->findText(name, Qt::MatchFixedString)));
    }
    updating_ = false;
    showLists();
    showStyle();
}

void ContourDialog::chooseField(const QString& name) {
    if (name.isEmpty()) return;
    setup_.valueField = name.toStdString();
    const std::vector<data::DataTable*> all = tables();
    // Run again so that setup_ is fitted to the newly chosen field before the lists are drawn from
    // it.
    if (!all.empty()) ChooseValueField(setup_, all, chosenTable());
    showLists(ui_->levelList->currentRow());
    updateControls();
}

// --- Showing the setup ---

void ContourDialog::showLists(int select) {
    const int rowHeight = ui_->levelList->property("rowHeight").toInt();
    // The scroll position and the current row must be read before clear(), which loses both. A
    // negative `select` asks to keep the row that is current now.
    const int scroll = ui_->colourList->verticalScrollBar()->value();
    if (select < 0) select = ui_->levelList->currentRow();
    updating_ = true;
    ui_->levelList->clear();
    ui_->colourList->clear();
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    for (const LevelEntry& e : setup_.Levels()) {
        auto* item = new QListWidgetItem(QString::fromStdString(setup_.LevelText(e)), ui_->levelList);
        item->setSizeHint(QSize(0, rowHeight));
        item->setTextAlignment(Qt::AlignVCenter |
                               (e.kind == LEVEL_UNUSED ? Qt::AlignHCenter : Qt::AlignRight));
        if (e.kind == LEVEL_UNUSED) item->setForeground(grey);
    }
    const QSize swatch = ui_->colourList->iconSize();
    for (int k = 0; k < setup_.ColourCount(); ++k) {
        const ContourColour& c = setup_.Colours()[size_t(k)];
        auto* item =
            new QListWidgetItem(Swatch(c, swatch), QString::fromStdString(c.name), ui_->colourList);
        item->setSizeHint(QSize(0, rowHeight));
        item->setToolTip(QStringLiteral("%1, %2, %3").arg(c.red).arg(c.green).arg(c.blue));
        if (!setup_.ColourInUse(k)) item->setForeground(grey);
    }
    // Removing entries can leave `select` past the end: with 5 rows left, 7 becomes 4. An empty
    // list gives -1, which setCurrentRow() takes as no current row.
    if (select >= ui_->levelList->count()) select = ui_->levelList->count() - 1;
    ui_->levelList->setCurrentRow(select);
    ui_->colourList->setCurrentRow(select < ui_->colourList->count() ? select : -1);
    updating_ = false;
    // Filling the lists and setting the current rows may have scrolled them, so the old position
    // is put back first. The level list then takes the value read back from the colour bar, as the
    // bar may have cut `scroll` to its new range.
    ui_->colourList->verticalScrollBar()->setValue(scroll);
    ui_->levelList->verticalScrollBar()->setValue(ui_->colourList->verticalScrollBar()->value());
    // Scrolls only if the row is out of view, so a change to a visible row does not make the lists
    // jump.
    if (select >= 0) ui_->levelList->scrollToItem(ui_->levelList->item(select));
    updateControls();
}

void ContourDialog::showStyle() {
    // setChecked() and setCurrentIndex() send their signals here as they do for the user;
    // updating_ makes the handlers return before they touch setup_ or call this method again.
    updating_ = true;
    ui_->linesRadio->setChecked(setup_.Style() == kStyleLines);
    ui_->filledRadio->setChecked(setup_.Style() == kStyleFilled);
    ui_->markersRadio->setChecked(setup_.Style() == kStyleMarkers);
    ui_->fillAboveCheck->setChecked(setup_.FillAbove());
    ui_->fillBelowCheck->setChecked(setup_.FillBelow());
    ui_->markerShapeCombo->setCurrentIndex(std::clamp(setup_.markerShape, 0, kMarkerShapeCount - 1));
    ui_->valuesCheck->setChecked(setup_.valuesOn);
    ui_->enclosureCheck->setChecked(setup_.enclosureRequired);
    ui_->minimumCheck->setChecked(setup_.minimumOn);
    ui_->weightingCombo->setCurrentIndex(setup_.weighting);
    updating_ = false;
    const QPixmap preview = MarkerPixmap(setup_.markerShape, 6, Qt::black);
    ui_->markerPreview->setPixmap(preview);
    ui_->valuesMarker->setPixmap(preview);
    QLabel* labels[] = {ui_->valuePlace1Label, ui_->valuePlace2Label, ui_->valuePlace3Label, ui_->valuePlace4Label};
    for (int i = 0; i < kMarkerFieldCount; ++i) {
        const std::string& f = setup_.markerFields[size_t(i)];
        // A place without a field shows its number, so the second one reads 2 until a field is
        // chosen for it, and is greyed.
        labels[i]->setText(f.empty() ? QString::number(i + 1) : QString::fromStdString(f));
        labels[i]->setEnabled(!f.empty());
    }
    updateControls();
}

void ContourDialog::showGrid() {
    const double km = kmPerPixel();
    const int units = setup_.radiusUnits;
    // Grid sizes in pixels are whole numbers and need no decimals; the other units get two. The
    // texts are therefore rounded views, and the pixels in setup_ remain the true values.
    const int decimals = units == kUnitsPixels ? 0 : 2;
    auto show = [&](QLineEdit* e, int pixels) {
        e->setText(NumberText(PixelsToUnits(pixels, units, km), decimals));
        e->setModified(false);
    };
    show(ui_->gridXEdit, setup_.grid.stepX);
    show(ui_->gridYEdit, setup_.grid.stepY);
    show(ui_->radiusEdit, setup_.grid.radius);
    ui_->unitsCombo->setCurrentIndex(units);
    ui_->minimumEdit->setText(NumberText(setup_.minimumPercent, 0));
    ui_->minimumEdit->setModified(false);
}

// updateControls() enables the Plot button by this, and plot() asks again before it starts. The
// tests of state come first and the records are counted last, once a map with a projection and a
// first colour in use are known to be there.
bool ContourDialog::canPlot() const {
    if (plotting() || !ActiveMapHasProjection(maps())) return false;
    if (setup_.ColourCount() == 0 || !setup_.ColourInUse(0)) return false;
    const auto sources =
        ChoosePointSources(tables(), chosenTable(), setup_.allDatasets, setup_.valueField);
    return TotalRecords(sources) > 0;
}

void ContourDialog::updateControls() {
    const bool markers = setup_.Style() == kStyleMarkers;
    QTabWidget* tabs = ui_->tabs;
    // The Grid page is open to lines and fills, the Values page only to markers with their values
    // switched on, so the two are never enabled together.
    tabs->setTabEnabled(tabs->indexOf(ui_->gridPage), !markers);
    tabs->setTabEnabled(tabs->indexOf(ui_->valuesPage), markers && setup_.valuesOn);
    if (!tabs->isTabEnabled(tabs->currentIndex())) tabs->setCurrentWidget(ui_->stylePage);
    ui_->markerShapeCombo->setEnabled(markers);
    ui_->labelShape->setEnabled(markers);
    ui_->valuesCheck->setEnabled(markers);
    ui_->groupFill->setEnabled(setup_.Style() != kStyleLines);
    ui_->minimumEdit->setEnabled(setup_.minimumOn);
    double from = 0, to = 0, by = 0;
    // The chain stops at the first text that is not a number, so SeriesValid() is only asked about
    // three parsed values.
    ui_->insertSeriesButton->setEnabled(ParseEdit(ui_->seriesFromEdit, from) && ParseEdit(ui_->seriesToEdit, to) &&
                           ParseEdit(ui_->seriesByEdit, by) && ContourSetup::SeriesValid(from, to, by));
    const int row = ui_->levelList->currentRow();
    // The range test protects the index into Levels(), as the row is -1 when nothing is current.
    // Only entries of the kind LEVEL_VALUE can be removed.
    ui_->removeLevel->setEnabled(row >= 0 && row < setup_.LevelCount() &&
                                 setup_.Levels()[size_t(row)].kind == LEVEL_VALUE);
    const int colour = ui_->colourList->currentRow();
    ui_->editColour->setEnabled(colour >= 0);
    ui_->deleteColour->setEnabled(colour >= 0);
    ui_->addColour->setEnabled(setup_.ColourCount() < kMaxContourColours);
    ui_->rampButton->setEnabled(setup_.LevelCount() > 0);
    ui_->saveButton->setEnabled(!plotting());
    ShowPlotAvailability(maps(), ui_->plotButton, canPlot());
    // ShowPlotAvailability() goes first because it sets the button's state and may leave a reason
    // in the tooltip. MissingForPlot() adds its own only if that left none.
    if (!plotting() && !ui_->plotButton->isEnabled() && ui_->plotButton->toolTip().isEmpty())
        ui_->plotButton->setToolTip(MissingForPlot(setup_, tables(), chosenTable()));
}

void ContourDialog::refresh(bool reload) {
    // A plot in progress works on setup_ through a pointer, so a change of documents or of the
    // active map must not alter it until the plot is over.
    if (plotting()) return;
    setWindowTitle(PlotCaption(maps(), Text(kStrPlotContours)));
    if (reload) {
        // The grid is kept in pixels; its kilometres follow the active map.
        setup_.UpdateGridKm(kmPerPixel());
        fillDatasets();
        showGrid();
    }
    updateControls();
}

// --- Levels ---

void ContourDialog::insertLevel() {
    QLineEdit* e = ui_->insertEdit;
    double v = 0;
    int position = -1;
    const bool parsed = ParseEdit(e, v);
    // Text that is no number takes the same way out as a value that is out of range, so there is a
    // single path for refusals.
    const auto result =
        parsed ? setup_.InsertLevel(v, &position) : ContourSetup::InsertResult::kOutOfRange;
    // A level that is already there counts as success: nothing is added, but the edit is cleared
    // and the list goes to that level's row.
    if (result != ContourSetup::InsertResult::kInserted &&
        result != ContourSetup::InsertResult::kPresent) {
        // The flag is cleared before the refusal, so that leaving the edit afterwards does not
        // refuse the same text again and hold the user there.
        e->setModified(false);
        Refuse(e);
        return;
    }
    e->clear();
    e->setModified(false);
    showLists(position);
}

void ContourDialog::insertSeries() {
    double from = 0, to = 0, by = 0;
    // On a refusal the three texts stay in place to be corrected; they are cleared only once the
    // series has been inserted.
    if (!ParseEdit(ui_->seriesFromEdit, from) || !ParseEdit(ui_->seriesToEdit, to) || !ParseEdit(ui_->seriesByEdit, by) ||
        setup_.InsertSeries(from, to, by) < 0) {
        QApplication::beep();
        return;
    }
    for (QLineEdit* e : {ui_->seriesFromEdit, ui_->seriesToEdit, ui_->seriesByEdit}) e->clear();
    // Clearing the edits has disabled the button through textChanged, so the focus is put where
    // the next series would be typed.
    ui_->seriesFromEdit->setFocus();
    showLists();
}

void ContourDialog::removeLevel() {
    // The Delete key's action is not disabled together with the button, so an unsuitable row, or
    // -1, can arrive here; the lists are redrawn only if something was removed.
    if (setup_.RemoveLevel(ui_->levelList->currentRow())) showLists();
}

// --- Colours ---

void ContourDialog::editColour(int position) {
    // The menu action and the button pass the current row, which is -1 when no colour is selected.
    if (position < 0 || position >= setup_.ColourCount()) return;
    const ContourColour old = setup_.Colours()[size_t(position)];
    // The Colour Source dialog edits a palette entry: a scratch palette holds this one.
    map::DocPalette scratch;
    scratch.SetRgb(0, old.name, old.red, old.green, old.blue);
    mapwin::ColourSourceDialog editor(this);
    editor.setModal(true);
    editor.Edit(&scratch, 0);
    if (editor.exec() != QDialog::Accepted) return;
    const uint32_t rgb = scratch.GetColour(0);
    ContourColour c;
    const std::string* name = scratch.GetName(0);
    // A colour without a name would not be read back from a setup file.
    c.name = name && !name->empty() ? *name : old.name;
    // Red is in the lowest byte and blue in the third: 0x336699 gives red 0x99, green 0x66 and
    // blue 0x33.
    c.red = uint8_t(rgb & 0xFF);
    c.green = uint8_t((rgb >> 8) & 0xFF);
    c.blue = uint8_t((rgb >> 16) & 0xFF);
    setup_.SetColour(position, c);
    showLists(position);
}

void ContourDialog::colourRamp() {
    ColourRampDialog ramps(this);
    if (ramps.exec() != QDialog::Accepted) return;
    // The dialog only returns the choice, and setup_ is changed here. A result of 0 is answered
    // with a beep.
    if (ApplyColourRamp(setup_, ramps.ramp(), ramps.reversed()) == 0) QApplication::beep();
    showLists(ui_->colourList->currentRow());
}

void ContourDialog::addColour() {
    ContourColour c = NewColour();
    // updateControls() disables the button at kMaxContourColours but not the menu action, so a
    // refusal has to be handled here as well.
    if (!setup_.AddColour(c)) {
        QApplication::beep();
        return;
    }
    showLists(setup_.ColourCount() - 1);
}

void ContourDialog::deleteColour() {
    const int position = ui_->colourList->currentRow();
    // The colour that moves up into the gap becomes current. Deleting the last of four, position
    // 3, selects 2; deleting the only one gives -1, and showLists() then keeps the current level
    // row.
    if (setup_.DeleteColour(position)) showLists(std::min(position, setup_.ColourCount() - 1));
}

// --- Grid ---

double ContourDialog::kmPerPixel() const {
    mapwin::MapWindow* w = ActiveMapWindow(maps());
    const double km = w ? w->Document().Image().GetKmPerPixel() : 0.0;
    // Without an active map, or with one whose scale is not positive, one pixel counts as one
    // kilometre, so the conversions always have a positive factor.
    return km > 0.0 ? km : 1.0;
}

void ContourDialog::takeGridEdit(QLineEdit* edited) {
    // Only the edited value is taken: the others keep their pixels (their texts are rounded).
    const GridSettings before = setup_.grid;
    const double km = kmPerPixel();
    // Gives the typed number for the edited field and the converted pixels for the other two,
    // since SetGridValues() wants all three in the current units. Only the edited text can clear
    // `ok`.
    auto value = [&](QLineEdit* e, int pixels, bool& ok) {
        double v = PixelsToUnits(pixels, setup_.radiusUnits, km);
        if (e == edited) ok = ParseEdit(e, v);
        return v;
    };
    bool ok = true;
    const double x = value(ui_->gridXEdit, before.stepX, ok);
    const double y = value(ui_->gridYEdit, before.stepY, ok);
    const double r = value(ui_->radiusEdit, before.radius, ok);
    if (ok && setup_.SetGridValues(x, y, r, km)) {
        // SetGridValues() has turned all three values back into pixels, which could shift the two
        // that nobody edited by rounding. Their old pixels are put back, and only then are the
        // kilometres worked out from the final pixels and shared.
        if (edited != ui_->gridXEdit) setup_.grid.stepX = before.stepX;
        if (edited != ui_->gridYEdit) setup_.grid.stepY = before.stepY;
        if (edited != ui_->radiusEdit) setup_.grid.radius = before.radius;
        setup_.UpdateGridKm(km);
        shareGrid();
    } else {
        Refuse(edited);
    }
    // Runs after a refusal too: the refused text gives way to the value still in setup_, and the
    // timer in Refuse() then selects that text.
    showGrid();
}

void ContourDialog::takeMinimum() {
    double v = 0;
    // Both limits are included: 0 and 999 are taken, while 1000 is answered with a beep and the
    // old value returns to the edit.
    if (ParseEdit(ui_->minimumEdit, v) && v >= 0.0 && v <= 999.0)
        setup_.minimumPercent = v;
    else
        Refuse(ui_->minimumEdit);
    showGrid();
}

// Copies the grid one way, into the GridSettings held by the map tools; nothing here reads them
// back. Pixels and kilometres go over together, so a caller that changes the pixels must bring the
// kilometres into step first, as takeGridEdit() does.
void ContourDialog::shareGrid() {
    GridSettings& shared = maps().Tools().GridRadius();
    shared.stepX = setup_.grid.stepX;
    shared.stepY = setup_.grid.stepY;
    shared.radius = setup_.grid.radius;
    shared.stepXKm = setup_.grid.stepXKm;
    shared.stepYKm = setup_.grid.stepYKm;
    shared.radiusKm = setup_.grid.radiusKm;
}

// --- Files ---

bool ContourDialog::loadSetup(const QString& path) {
    const std::vector<data::DataTable*> all = tables();
    data::DataTable* chosen = chosenTable();
    std::vector<data::DataTable*> from = setup_.allDatasets ? all
                                         : chosen           ? std::vector<data::DataTable*>{chosen}
                                                            : std::vector<data::DataTable*>{};
    // With no table to ask, hasField stays an empty function instead of one that answers no to
    // each name. Otherwise a field counts as present if at least one of the tables has it; the
    // lambda holds its own copy of the list.
    HasFieldFunction hasField;
    if (!from.empty())
        hasField = [from](std::string_view name) {
            return std::any_of(from.begin(), from.end(),
                               [&](data::DataTable* t) { return t->findField(name) >= 0; });
        };
    const SetupFileResult r = LoadContourSetup(setup_, path.toStdString(), hasField, kmPerPixel());
    // These two outcomes are reported and end here, before any control is redrawn or the grid is
    // shared.
    if (r.status == SetupFileStatus::kNoSection || r.status == SetupFileStatus::kUnreadable) {
        if (r.status == SetupFileStatus::kNoSection)
            shell::ShowMessage(this, kStrNoSetupInFile);
        else
            shell::WarningBox(this, QString::fromStdString(r.why));
        return false;
    }
    // A bad level line ends the loading there; what was read stays.
    if (r.status == SetupFileStatus::kStopped) QApplication::beep();
    // Also reached when the loading stopped early, so that the part already in setup_ is shown and
    // shared; the result is still r.ok(). fillFields() also fits the loaded value field to the
    // open data.
    shareGrid();
    fillFields();
    showLists(0);
    showStyle();
    showGrid();
    return r.ok();
}

bool ContourDialog::saveSetup(const QString& path) {
    // An existing file is replaced only after OK; any other answer returns false with nothing
    // written.
    if (QFileInfo::exists(path) && shell::MessageDialog(this, shell::kMsgReplace, 0,
                                                        QFileInfo(path).fileName()) != shell::kIdOk)
        return false;
    const SetupFileResult r = SaveContourSetup(setup_, path.toStdString());
    if (!r.ok()) shell::WarningBox(this, QString::fromStdString(r.why));
    return r.ok();
}

// --- Settings ---

void ContourDialog::readSettings() {
    const common::SettingsSection section(kSection);
    // The whole setup is kept as the "Contour" section of a setup file would hold it.
    common::IniFile file;
    for (const std::string& key : section.Keys())
        if (auto v = section.Read(key)) file.Set(kContourSection, key, *v);
    // No field test is passed in at this stage. The constructor calls fillDatasets() next, which
    // checks the value field against the data that is open.
    ReadContourSetup(setup_, file, {}, kmPerPixel());
    dataset_ = QString::fromStdString(section.Read(kDatasetKey).value_or(""));
    // Read after the setup, so that this key decides, whatever ReadContourSetup() has left in the
    // flag.
    setup_.allDatasets = section.ReadBool("All datasets", false);
    RestoreDialogPlacement(this, section);
    shareGrid();
}

void ContourDialog::writeSettings() {
    // The old section goes first, because the keys written depend on the setup: after a cut from
    // five levels to three, keys left from the longer setup would otherwise be read back next
    // time.
    common::DeleteSettingsSection(kSection);
    const common::SettingsSection section(kSection);
    common::IniFile file;
    WriteContourSetup(setup_, file);
    // Values are passed through "%s" because Write() takes a format string: a colour named "50%
    // grey" would otherwise be read as a conversion.
    for (const std::string& key : file.Keys(kContourSection))
        if (auto v = file.Get(kContourSection, key)) section.Write(key, "%s", v->c_str());
    const QByteArray dataset = dataset_.toUtf8();
    if (!dataset.isEmpty()) section.Write(kDatasetKey, "%s", dataset.constData());
    section.WriteBool("All datasets", setup_.allDatasets);
    SaveDialogPlacement(this, section);
}

// --- Plot ---

bool ContourDialog::plot() {
    if (!canPlot()) return false;
    // Plot can be started while a typed value has not been taken yet. One that is refused here
    // leaves the old grid in place, and the plot goes on with that.
    for (QLineEdit* e : {ui_->gridXEdit, ui_->gridYEdit, ui_->radiusEdit})
        if (e->isModified()) takeGridEdit(e);
    const std::vector<data::DataTable*> all = tables();
    data::DataTable* chosen = chosenTable();
    ContourPlotResult result;
    // Read once, so that the plot and the command line built by scripted() use the same pattern.
    const int fillPattern = maps().Styles().Fill(map::FillPattern::kSlotPaintTool);
    // The lambda leaves its details in `result`, which is examined after runPlot() has returned.
    // scripted() is an argument of the call, so it is evaluated before the plot starts and
    // describes the setup as it is then.
    const bool ran = runPlot(res::String(kStrPlotContours), [&](const PlotSetup& ps) {
        mapwin::MapTools& tools = maps().Tools();
        ContourPlotRequest rq;
        rq.setup = &setup_;
        rq.tables = all;
        rq.chosen = chosen;
        rq.canvas = ps.canvas;
        rq.progress = ps.progress;
        rq.selection = ps.selection;
        rq.fillPattern = fillPattern;
        rq.textFont = tools.TextFont();
        rq.textColour = tools.ColourSlot(mapwin::kSlotTextColour);
        // Selecting the tool is not taken for granted: the answer comes from asking which tool is
        // current afterwards.
        rq.makeTextToolCurrent = [&tools] {
            mapwin::MapTools& t = tools;
            t.SelectTool(mapwin::kToolText);
            return t.Current() == mapwin::kToolText;
        };
        result = PlotContours(rq);
        switch (result.status) {
            case ContourPlotStatus::kDone:
                return PlotOutcome::Done;
            case ContourPlotStatus::kCancelled:
                return PlotOutcome::Cancelled;
            default:
                return PlotOutcome::Failed;
        }
    }, scripted(fillPattern));
    activateWindow();
    // At most one message appears: a numbered one first, else the reason of a failure, else the
    // remark on a sparse grid after a plot that succeeded. A cancelled plot without a message
    // number ends silently.
    if (result.messageId)
        shell::ShowMessage(this, result.messageId);
    else if (!result.ok() && result.status != ContourPlotStatus::kCancelled)
        shell::WarningBox(this, QString::fromStdString(result.why));
    else if (result.ok() && !result.sparseGrid.empty())
        shell::WarningBox(this, QString::fromStdString(result.sparseGrid));
    return ran && result.status != ContourPlotStatus::kCancelled;
}

}  // namespace orva::geo::ui
