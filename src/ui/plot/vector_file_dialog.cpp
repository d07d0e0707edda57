/*
 * Lets the user pick a vector file, one of its layers, a filter, a label field and drawing styles,
 * and plots the result on the active map. Opening a file fills the layer list, and the current
 * layer in turn fills the label fields. plot() turns the controls into a selection and a style,
 * then passes runPlot() the drawing function together with an equivalent batch command. The
 * choices are read from and written to one settings section, apart from the line style, which
 * lives in a slot of the workspace's styles.
 */
#include "ui/plot/vector_file_dialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/settings.h"
#include "exchange/vector_file.h"
#include "exchange/vector_plot.h"
#include "exchange/vector_selection.h"
#include "map/fill_pattern.h"
#include "map/line_style.h"
#include "resources/strings.h"
#include "ui/map/style_list.h"
#include "ui/map/map_workspace.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/help.h"

namespace orva::geo::ui {
namespace {

constexpr int kCommand = cmd::kPlotVectorFile;  // help context
constexpr const char* kSection = "Plot vector file";
constexpr int kTitleOpen = 20630, kFilterOpen = 20631, kCaption = 20704, kNoFile = 20705, kNoLabel = 20706;
// The line style slot of vector files (kept like the other plotting dialogs' slots).
constexpr int kLineSlot = 311;

QString Text(int id) { return QString::fromUtf8(res::String(id)); }

}  // namespace

VectorFileDialog::VectorFileDialog(QWidget* owner, mapwin::MapWorkspace& maps)
    : PlotDialog(owner, maps, Qt::Dialog) {
    // Closing the dialog deletes it, so it has to be created with new, and a pointer kept
    // elsewhere dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("MAPPLOT_VECTOR");
    auto* top = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    fileLabel_ = new QLabel(this);
    fileLabel_->setObjectName("fileLabel");
    fileLabel_->setMinimumWidth(260);
    openButton_ = new QPushButton("&Open...", this);
    openButton_->setObjectName("openButton");
    fileRow->addWidget(new QLabel("File:", this));
    fileRow->addWidget(fileLabel_, 1);
    fileRow->addWidget(openButton_);
    top->addLayout(fileRow);

    layerList_ = new QTreeWidget(this);
    layerList_->setObjectName("layerList");
    layerList_->setHeaderLabels({"Layer", "Geometry", "Features"});
    layerList_->setRootIsDecorated(false);
    layerList_->setMinimumHeight(110);
    layerList_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    top->addWidget(layerList_);

    auto* form = new QFormLayout;
    filterEdit_ = new QLineEdit(this);
    filterEdit_->setObjectName("filterEdit");
    filterEdit_->setPlaceholderText("all features (or an OGR SQL condition, e.g. scalerank < 3)");
    form->addRow("&Filter (WHERE):", filterEdit_);
    labelList_ = new QComboBox(this);
    labelList_->setObjectName("labelList");
    form->addRow("&Label field:", labelList_);
    top->addLayout(form);

    auto* lines = new QGroupBox("Lines and outlines", this);
    auto* lineForm = new QFormLayout(lines);
    // The list works on the slot in the workspace's styles, and plot() reads the style from that
    // slot rather than from this widget.
    lineStyle_ = new mapwin::StyleList(maps.Styles(), kLineSlot, lines);
    lineStyle_->setObjectName("lineStyleList");
    lineColour_ = new MapColourList(312, maps, lines);
    lineColour_->setObjectName("lineColourList");
    lineForm->addRow("&Style:", lineStyle_);
    lineForm->addRow("&Colour:", lineColour_);
    top->addWidget(lines);

    auto* points = new QGroupBox("Points", this);
    auto* pointForm = new QFormLayout(points);
    markerFill_ = new QComboBox(points);
    markerFill_->setObjectName("markerFillList");
    // The pattern id is stored as item data because the position in the list need not equal the
    // id. Reading, saving and plotting go through that data.
    for (int id = map::FillPattern::kFirst; id <= map::FillPattern::kLast; ++id)
        markerFill_->addItem(QString::fromUtf8(map::FillPattern::Description(id)), id);
    markerColour_ = new MapColourList(313, maps, points);
    markerColour_->setObjectName("markerColourList");
    textColour_ = new MapColourList(314, maps, points);
    textColour_->setObjectName("textColourList");
    fontButton_ = new QPushButton(points);
    fontButton_->setObjectName("fontButton");
    pointForm->addRow("&Marker:", markerFill_);
    pointForm->addRow("Marker c&olour:", markerColour_);
    pointForm->addRow("&Text colour:", textColour_);
    pointForm->addRow("Label fo&nt:", fontButton_);
    top->addWidget(points);

    auto* buttons = new QHBoxLayout;
    plotButton_ = new QPushButton("&Plot", this);
    plotButton_->setObjectName("plotButton");
    plotButton_->setDefault(true);
    closeButton_ = new QPushButton("Close", this);
    closeButton_->setObjectName("closeButton");
    helpButton_ = new QPushButton("&Help", this);
    helpButton_->setObjectName("helpButton");
    buttons->addStretch(1);
    buttons->addWidget(plotButton_);
    buttons->addWidget(closeButton_);
    buttons->addWidget(helpButton_);
    top->addLayout(buttons);

    connect(openButton_, &QPushButton::clicked, this, [this] {
        shell::FileDialogRequest request;
        request.titleId = kTitleOpen;
        request.filterId = kFilterOpen;
        request.initialName = QString::fromStdString(path_);
        request.helpContext = kCommand;
        // A cancelled file dialog gives no path, and the present file stays.
        if (auto path = shell::OpenFileDialog(this, request)) chooseFile(*path);
    });
    connect(layerList_, &QTreeWidget::currentItemChanged, this, [this] {
        // labelField() is evaluated before showFields() empties the list, so a label field stays
        // chosen when the new layer has one of the same name.
        showFields(labelField());
        updateControls();
    });
    connect(fontButton_, &QPushButton::clicked, this, [this] {
        if (auto font = shell::ChooseFontDialog(this, font_)) {
            font_ = *font;
            showFont();
        }
    });
    connectButtons(plotButton_, closeButton_, helpButton_, kCommand, [this] { plot(); });
    start();
}

// finish() is called here because, once this body ends, file_, path_ and the other members are
// destroyed and virtual calls no longer reach this class.
VectorFileDialog::~VectorFileDialog() { finish(); }

// Opens into a local first, so on failure the earlier file, its path and its label stay in force
// and the reason is in why. The layer list is not touched: the caller has to call showLayers()
// afterwards, or it would still list the previous file.
bool VectorFileDialog::openFile(const std::string& path, std::string& why) {
    auto next = exchange::VectorFile::Open(path, why);
    if (!next) return false;
    file_ = std::move(next);
    path_ = path;
    fileLabel_->setText(QFileInfo(QString::fromStdString(path)).fileName());
    fileLabel_->setToolTip(QString::fromStdString(path));
    return true;
}

bool VectorFileDialog::chooseFile(const QString& path) {
    std::string why;
    if (!openFile(path.toStdString(), why)) {
        shell::WarningBox(this, QString::fromStdString(why));
        return false;
    }
    // A condition written for the previous file may name fields the new one lacks, so it is
    // dropped.
    filterEdit_->clear();
    showLayers({});
    updateControls();
    return true;
}

// Rows are added in the order of Layers(), and showFields() uses the row number as an index into
// it, so the list must not be sorted. Setting the current item also refills the label fields
// through the currentItemChanged handler.
void VectorFileDialog::showLayers(const std::string& select) {
    layerList_->clear();
    if (!file_) return;
    QTreeWidgetItem* chosen = nullptr;
    for (const exchange::VectorLayerInfo& layer : file_->Layers()) {
        auto* item = new QTreeWidgetItem(layerList_);
        item->setText(0, QString::fromStdString(layer.name));
        item->setText(1, QString::fromStdString(layer.geometry));
        item->setText(2, layer.features < 0 ? QString("?") : QString::number(layer.features));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        // The first layer is the fallback until one named select turns up, and the first of
        // several equal names wins. With roads, rivers, rivers and select "rivers", the second row
        // is chosen.
        if (!chosen || (layer.name == select && chosen->text(0).toStdString() != select)) chosen = item;
    }
    if (chosen) layerList_->setCurrentItem(chosen);
}

void VectorFileDialog::showFields(const std::string& select) {
    labelList_->clear();
    // This entry carries empty data, which labelField() returns as an empty name meaning no
    // labels. It stays current when no field matches select.
    labelList_->addItem(Text(kNoLabel), QString());
    const QTreeWidgetItem* item = layerList_->currentItem();
    if (!file_ || !item) return;
    // indexOfTopLevelItem() takes a non-const pointer but does not change the item.
    const int row = layerList_->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
    if (row < 0 || row >= int(file_->Layers().size())) return;
    for (const exchange::VectorField& f : file_->Layers()[size_t(row)].fields) {
        const QString name = QString::fromStdString(f.name);
        // The shown text includes the type, so the bare name goes into the item data for
        // labelField() to return.
        labelList_->addItem(QString("%1 (%2)").arg(name, QString::fromStdString(f.type)), name);
        if (f.name == select) labelList_->setCurrentIndex(labelList_->count() - 1);
    }
}

void VectorFileDialog::showFont() {
    fontButton_->setText(QString("%1, %2 px").arg(font_.family()).arg(font_.pixelSize()));
}

std::string VectorFileDialog::layerName() const {
    const QTreeWidgetItem* item = layerList_->currentItem();
    return item ? item->text(0).toStdString() : std::string();
}

std::string VectorFileDialog::labelField() const { return labelList_->currentData().toString().toStdString(); }

std::string VectorFileDialog::filter() const { return filterEdit_->text().trimmed().toStdString(); }

void VectorFileDialog::readSettings() {
    font_ = QFont("DejaVu Sans");
    font_.setPixelSize(12);
    const common::SettingsSection section(kSection);
    const std::string path = section.Read("File").value_or("");
    std::string why;
    // A file that no longer opens is forgotten.
    if (!path.empty() && !openFile(path, why)) section.Delete("File");
    if (path_.empty()) fileLabel_->setText(Text(kNoFile));
    showLayers(section.Read("Layer").value_or(""));
    // This must follow showLayers(): selecting a layer rebuilds the label list, so a label chosen
    // earlier could be lost.
    showFields(section.Read("Label").value_or(""));
    filterEdit_->setText(QString::fromStdString(section.Read("Filter").value_or("")));
    lineColour_->setColour(section.ReadInt("Line colour", 0, 0, 255));
    markerColour_->setColour(section.ReadInt("Marker colour", 0, 0, 255));
    textColour_->setColour(section.ReadInt("Text colour", 0, 0, 255));
    const int fill = section.ReadInt("Marker", map::FillPattern::kSolid, map::FillPattern::kFirst,
                                     map::FillPattern::kLast);
    markerFill_->setCurrentIndex(markerFill_->findData(fill));
    const std::string family = section.Read("Font").value_or("");
    // An empty stored family leaves the default font set above.
    if (!family.empty()) font_.setFamily(QString::fromStdString(family));
    font_.setPixelSize(section.ReadInt("Font pixels", 12, 1, 1000));
    showFont();
    RestoreDialogPlacement(this, section);
}

void VectorFileDialog::writeSettings() {
    const common::SettingsSection section(kSection);
    if (!path_.empty()) section.Write("File", "%s", path_.c_str());
    // The texts are passed as arguments to "%s", so a percent sign in a filter such as name LIKE
    // 'A%' is not taken as a format.
    section.Write("Layer", "%s", layerName().c_str());
    section.Write("Label", "%s", labelField().c_str());
    section.Write("Filter", "%s", filter().c_str());
    section.WriteInt("Line colour", lineColour_->colour());
    section.WriteInt("Marker colour", markerColour_->colour());
    section.WriteInt("Text colour", textColour_->colour());
    section.WriteInt("Marker", markerFill_->currentData().toInt());
    section.Write("Font", "%s", font_.family().toStdString().c_str());
    section.WriteInt("Font pixels", font_.pixelSize());
    SaveDialogPlacement(this, section);
}

void VectorFileDialog::updateControls() {
    // plot() tests the map, file and layer again, so a new condition here usually belongs there as
    // well.
    plotButton_->setEnabled(!plotting() && ActiveMapHasProjection(maps()) && file_ &&
                            layerList_->currentItem());
}

void VectorFileDialog::refresh(bool reload) {
    // While a plot runs, the caption, lists and buttons are left alone.
    if (plotting()) return;
    setWindowTitle(PlotCaption(maps(), Text(kCaption)));
    if (reload) {
        lineColour_->reload();
        markerColour_->reload();
        textColour_->reload();
        lineStyle_->Sync();
    }
    updateControls();
}

// Builds the batch command that repeats this plot. The filter and label options are left out when
// unused, and the font goes along with the label, since nothing else needs it.
PlotDialog::ScriptedPlot VectorFileDialog::scripted(const exchange::VectorPlotStyle& style) const {
    using W = common::ScriptWord;
    ScriptedPlot plot{"Plot > Vector File", {}, {}};
    std::vector<W> words{{W::kText, "plot-vector"}, {W::kDocument, {}}, {W::kInput, path_},
                         {W::kDocument, {}}, {W::kText, "--layer"}, {W::kText, layerName()}};
    if (!filter().empty()) words.insert(words.end(), {{W::kText, "--where"}, {W::kText, filter()}});
    // The colours in the order orva-batch reads them, so that a black one plot adds comes
    // where the desktop put it.
    words.insert(words.end(), {{W::kText, "--style"}, {W::kText, std::to_string(style.lineStyle)},
                               {W::kText, "--colour"}, {W::kText, lineColour_->colourWord()},
                               {W::kText, "--fill"}, {W::kText, std::to_string(style.marker.fillPattern)},
                               {W::kText, "--fill-colour"}, {W::kText, markerColour_->colourWord()},
                               {W::kText, "--text-colour"}, {W::kText, textColour_->colourWord()}});
    if (!labelField().empty()) {
        const std::optional<std::string> font = FontWord(font_);
        // If the font cannot be written as a word, the plot is returned with its word list empty
        // instead of a command that would draw different labels.
        if (!font) return plot;
        words.insert(words.end(), {{W::kText, "--label"}, {W::kText, labelField()},
                                   {W::kText, "--font"}, {W::kText, *font}});
    }
    plot.words = std::move(words);
    return plot;
}

bool VectorFileDialog::plot() {
    if (!ActiveMapHasProjection(maps()) || !file_ || layerName().empty()) return false;
    std::string why;
    exchange::VectorSelection selection;
    // Passes the already open file along with its path. If the selection fails, the reason is
    // shown and nothing is drawn.
    if (!selection.Select(path_, {layerName(), filter(), labelField(), 0}, why, file_.get())) {
        shell::WarningBox(this, QString::fromStdString(why));
        return false;
    }
    exchange::VectorPlotStyle style;
    style.lineStyle = maps().Styles().Line(kLineSlot);
    // Take the colours in the order line, marker, text: scripted() lists its colour words in that
    // order, and the two have to agree.
    style.lineColour = lineColour_->colourToPlot();
    style.marker.fillPattern = markerFill_->currentData().toInt();
    style.marker.fillColour = markerColour_->colourToPlot();
    style.marker.textColour = textColour_->colourToPlot();
    style.marker.font = font_;
    return runPlot(
        exchange::kVectorFileCaption,
        [&](const PlotSetup& setup) { return exchange::PlotVectorFile(selection.Source(), style, setup); },
        scripted(style));
}

}  // namespace orva::geo::ui
