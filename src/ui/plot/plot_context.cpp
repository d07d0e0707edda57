#include "ui/plot/plot_context.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <numeric>
#include <vector>

#include "common/settings.h"
#include "map/canvas.h"
#include "map/map_image.h"
#include "ui/map/map_document.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_window.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/dialog_ids.h"
#include "ui/shell/help.h"
#include "ui/map/map_workspace.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_record.h"
#include "ui/shell/progress_dialog.h"

namespace orva::geo::ui {

mapwin::MapWindow* ActiveMapWindow(const mapwin::MapWorkspace& maps) {
    return maps.ActiveWindow();
}

QString ActiveMapTitle(const mapwin::MapWorkspace& maps) {
    mapwin::MapWindow* w = ActiveMapWindow(maps);
    return w ? w->document().title() : QStringLiteral("No Map");
}

bool ActiveMapHasProjection(const mapwin::MapWorkspace& maps) {
    mapwin::MapWindow* w = ActiveMapWindow(maps);
    return w && w->Document().Image().GetProjection() != nullptr;
}

QString PlotCaption(const mapwin::MapWorkspace& maps, const QString& caption) {
    return QStringLiteral("%1 [%2]").arg(caption, ActiveMapTitle(maps));
}

void ShowPlotAvailability(const mapwin::MapWorkspace& maps, QAbstractButton* plot, bool enabled) {
    plot->setEnabled(enabled);
    QString why;
    if (!ActiveMapWindow(maps))
        why = QStringLiteral("No map is open: open a map or make one with File > New > Map.");
    else if (!ActiveMapHasProjection(maps))
        why = QStringLiteral("The map has no projection: give it one with Plot > Projection.");
    plot->setToolTip(enabled ? QString() : why);
}

PlotSetup ActivePlotSetup(mapwin::MapWorkspace& maps, common::Progress* progress) {
    PlotSetup setup;
    setup.progress = progress;
    setup.canvas = &maps.Canvas();
    mapwin::MapWindow* w = ActiveMapWindow(maps);
    if (w) {
        w->Activate();  // its map is the drawing target
        if (maps.Tools().Current() == mapwin::kToolSelect) setup.selection = w->SelectionOutline();
    }
    return setup;
}

void PlotFinished(const mapwin::MapWorkspace& maps) {
    if (mapwin::MapWindow* w = ActiveMapWindow(maps)) w->Document().ImageChanged(QRect());
}

PlotRecord::PlotRecord(mapwin::MapWorkspace& maps, std::optional<ScriptedPlot> scripted)
    : maps_(maps), scripted_(std::move(scripted)), serial_(maps.Canvas().ActionSerial()) {
    if (mapwin::MapWindow* w = ActiveMapWindow(maps_)) document_ = &w->Document();
    if (scripted_ && document_) document_->BeginChange();
}

void PlotRecord::Ended(PlotOutcome outcome, const std::optional<QRect>& selection) {
    if (!scripted_ || !document_ || outcome == PlotOutcome::Failed) return;
    ScriptedPlot& plot = *scripted_;
    const map::Canvas& canvas = maps_.Canvas();
    if (outcome == PlotOutcome::Cancelled) {
        // A plot begins by making the last action final: one that never began drew nothing.
        if (canvas.ActionSerial() != serial_ && canvas.HasUndo())
            document_->NoteUnscriptedDrawing(plot.step + " stopped part way: not in the script");
        return;
    }
    if (plot.words.empty()) {
        document_->NoteUnscriptedDrawing(plot.step + ": not in the script yet");
        return;
    }
    // The plot job keeps to a selection that is neither empty nor the whole map.
    const QRect bounds = document_->Image().Bounds();
    if (selection && !selection->isEmpty() && *selection != bounds) {
        const QRect r = *selection & bounds;
        plot.words.push_back({common::ScriptWord::kText, "--select"});
        plot.words.push_back({common::ScriptWord::kText,
                              QString("%1,%2,%3,%4")
                                  .arg(r.left())
                                  .arg(r.top())
                                  .arg(r.left() + r.width())
                                  .arg(r.top() + r.height())
                                  .toStdString()});
    }
    document_->RecordChange(plot.step, std::move(plot.words), common::RecordedChange::Runs::kBatch,
                            std::move(plot.sideBytes));
}

PlotOutcome RunRecordedPlot(mapwin::MapWorkspace& maps, QWidget* owner, const char* caption,
                            std::optional<ScriptedPlot> scripted,
                            const std::function<PlotOutcome(const PlotSetup&)>& plot) {
    PlotRecord record(maps, std::move(scripted));
    std::optional<QRect> selection;
    PlotOutcome outcome;
    {
        shell::ProgressDialog progress(owner, caption, QString(), 100);
        const PlotSetup setup = ActivePlotSetup(maps, &progress);
        selection = setup.selection;
        outcome = plot(setup);
    }
    record.Ended(outcome, selection);
    return outcome;
}

std::optional<std::string> FontWord(const QFont& font) {
    if (font.bold() || font.italic() || font.underline() || font.strikeOut() || font.overline() ||
        (font.stretch() != QFont::AnyStretch && font.stretch() != QFont::Unstretched))
        return std::nullopt;
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    if (pixels < 1 || font.family().isEmpty()) return std::nullopt;
    return font.family().toStdString() + "," + std::to_string(pixels);
}

MapColourList::MapColourList(int id, const mapwin::MapWorkspace& maps, QWidget* parent)
    : QComboBox(parent), maps_(maps) {
    shell::NameControl(this, QStringLiteral("colourCombo"), id);
    setMinimumContentsLength(16);
    connect(this, &QComboBox::activated, this, [this](int row) {
        if (row < 0) return;
        colour_ = itemData(row).toInt();
        picked_ = true;
    });
    reload();
}

void MapColourList::setColour(int index) {
    colour_ = std::clamp(index, 0, map::kPaletteSize - 1);
    setCurrentIndex(findData(colour_));
}

void MapColourList::reload() {
    clear();
    mapwin::MapWindow* w = ActiveMapWindow(maps_);
    if (!w) return;
    const map::DocPalette& palette = w->Document().Image().Palette();
    std::vector<int> shown;
    for (int i = 0; i < map::kPaletteSize; ++i) {
        if (!palette.Entry(i).IsFree() || i == colour_) shown.push_back(i);
    }
    std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
        return map::DocPalette::Compare(palette.Entry(a), palette.Entry(b)) < 0;
    });
    // A plot in the background's colour would not show: unless the user picked it, the list
    // starts at the first colour that differs from the background (the last one used when it
    // does).
    const uint32_t background = palette.GetColour(0);
    const auto isBackground = [&](int i) { return i == 0 || palette.GetColour(i) == background; };
    const auto other = std::find_if(shown.begin(), shown.end(), [&](int i) {
        return !isBackground(i) && !palette.Entry(i).IsFree();
    });
    const bool offerBlack = other == shown.end() && background != 0;
    // A choice that is gone (black now in the palette, an entry freed by an undo) is none.
    if ((colour_ == kNewBlack && !offerBlack) || (colour_ > 0 && palette.Entry(colour_).IsFree())) {
        colour_ = 0;
        picked_ = false;
    }
    if (!picked_ && colour_ != kNewBlack &&
        (isBackground(colour_) || palette.Entry(colour_).IsFree()))
        colour_ = other != shown.end() ? *other : offerBlack ? kNewBlack : colour_;
    const int side = fontMetrics().height() - 2;
    for (int i : shown) {
        const map::ColourEntry& e = palette.Entry(i);
        QPixmap swatch(side, side);
        swatch.fill(QColor(e.red, e.green, e.blue));
        QPainter(&swatch).drawRect(0, 0, side - 1, side - 1);
        const QString name = e.name
                                 ? QString::fromStdString(*e.name)
                                 : QStringLiteral("%1, %2, %3").arg(e.red).arg(e.green).arg(e.blue);
        addItem(QIcon(swatch), name, i);
    }
    if (offerBlack) {
        QPixmap swatch(side, side);
        swatch.fill(Qt::black);
        insertItem(0, QIcon(swatch), QStringLiteral("Black (added to the map)"), kNewBlack);
    }
    setCurrentIndex(findData(colour_));
}

int MapColourList::colourToPlot() {
    mapwin::MapWindow* w = ActiveMapWindow(maps_);
    if (colour_ != kNewBlack || !w) return colour();
    map::DocPalette& palette = w->Document().Image().Palette();
    // Black the map has already (given it since the list was filled) is only chosen.
    if (const int have = palette.FindByNameColour("Black", 0, 0); have >= 0) {
        colour_ = have;
        return have;
    }
    // The map's changes so far stand without it: the plot's own line adds it.
    w->Document().BeginChange();
    const int index = palette.FindOrAdd("Black", 0, 0);
    if (index < 0) return colour();
    w->Document().ColoursAddedForChange();
    added_ = index;
    colour_ = index;
    ++palette.stamp;
    map::PaletteChanged::Broadcast(palette, 0, map::kPaletteReload | map::kPaletteColours);
    return index;
}

std::string MapColourList::colourWord() const {
    return added_ >= 0 ? std::string("Black,0,0,0") : std::to_string(colour());
}

void MapColourList::plotEnded(map::Canvas& canvas) {
    if (added_ < 0) return;
    const int index = added_;
    added_ = -1;
    map::MapImage* image = canvas.TargetImage();
    if (!image) return;
    map::DocPalette& palette = image->Palette();
    if (palette.GetCount(index) == 0) {
        palette.ClearEntry(index);
        colour_ = kNewBlack;
        ++palette.stamp;
        map::PaletteChanged::Broadcast(palette, 0, map::kPaletteReload | map::kPaletteColours);
    } else {
        canvas.NoteAddedColours({index});
    }
}

bool PlotDialog::runPlot(const char* caption,
                         const std::function<PlotOutcome(const PlotSetup&)>& plot,
                         std::optional<ScriptedPlot> scripted) {
    plotting_ = true;
    // While the progress dialog holds the frame, the MDI area may hand the activation to
    // another document's window; the map plotted on stays the active one.
    shell::DocumentManager* docs = shell::DocumentManager::instance();
    QPointer<QMdiSubWindow> mapSub;
    if (mapwin::MapWindow* w = ActiveMapWindow(maps_); w && docs) mapSub = docs->subWindowOf(w);
    // Shown again where it stood: a window the window manager placed comes back shifted by
    // its frame unless it is put there.
    const QPoint place = pos();
    hide();
    const PlotOutcome outcome =
        RunRecordedPlot(maps_, parentWidget(), caption, std::move(scripted), plot);
    for (MapColourList* list : findChildren<MapColourList*>()) list->plotEnded(maps_.Canvas());
    if (mapSub && mapSub->mdiArea()) mapSub->mdiArea()->setActiveSubWindow(mapSub);
    plotting_ = false;
    move(place);
    show();
    PlotFinished(maps_);
    return outcome != PlotOutcome::Failed;
}

PlotDialog::PlotDialog(QWidget* owner, mapwin::MapWorkspace& maps, Qt::WindowFlags flags)
    : QDialog(owner, flags), maps_(maps) {
    // A dialog window, not a tool window: the frame's shortcuts apply in an active tool
    // window too, so its menu letters (Alt+T for Tools, Alt+O for Options) would win over the
    // dialog's own.
    // The caption names the map plotted on: whole, not cut by the title bar.
    shell::KeepCaptionWhole(this);
}

void PlotDialog::bringToFront() {
    show();
    raise();
    activateWindow();
    refresh(true);
}

void PlotDialog::changeEvent(QEvent* event) {
    // Becoming active reads the values again (display formats, the map's colours); losing the
    // activation changes nothing: the dialog still plots on the active map.
    if (event->type() == QEvent::ActivationChange && !plotting_ && isActiveWindow()) refresh(true);
    QDialog::changeEvent(event);
}

void PlotDialog::closeEvent(QCloseEvent* event) {
    if (plotting_) {
        event->ignore();
        return;
    }
    writeSettings();
    settingsWritten_ = true;
    QDialog::closeEvent(event);
}

void PlotDialog::connectButtons(QPushButton* plot, QPushButton* close, QPushButton* help,
                                int command, std::function<void()> onPlot) {
    connect(plot, &QPushButton::clicked, this, std::move(onPlot));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(help, &QPushButton::clicked, this, [command] { shell::ShowHelp(command); });
    setProperty("helpContext", command);  // F1 finds the Help button's topic
}

void PlotDialog::start() {
    readSettings();
    refresh(false);
    followDocuments();
}

void PlotDialog::followDocuments(std::function<void()> before) {
    shell::DocumentManager* docs = shell::DocumentManager::instance();
    if (!docs) return;
    follow_ = [this, before = std::move(before)] {
        // A whole-map change of the active map (its projection set, a plot's new colours)
        // changes what the dialog offers as much as another map does.
        disconnect(activeMapChanges_);
        if (mapwin::MapWindow* w = ActiveMapWindow(maps_))
            activeMapChanges_ = connect(&w->Document(), &mapwin::MapDocument::imageChanged, this,
                                        [this](const QRect& area) {
                                            if (area.isEmpty() && follow_) follow_();
                                        });
        if (!isVisible() || plotting_) return;
        if (before) before();
        refresh(true);
    };
    const auto call = [this] { follow_(); };
    following_.push_back(connect(docs, &shell::DocumentManager::activeWindowChanged, this, call));
    following_.push_back(connect(docs, &shell::DocumentManager::documentsChanged, this, call));
    follow_();
}

void PlotDialog::finish() {
    // The dialog is being destroyed: nothing may call its overrides any more.
    for (const QMetaObject::Connection& c : following_) disconnect(c);
    following_.clear();
    disconnect(activeMapChanges_);
    follow_ = nullptr;
    if (!settingsWritten_ && !plotting_) writeSettings();
    settingsWritten_ = true;
}

void PutInPlace(QLayout* form, QWidget* place, QWidget* widget, QLabel* label) {
    delete form->replaceWidget(place, widget);
    delete place;
    label->setBuddy(widget);
}

void RestoreDialogPlacement(QDialog* dialog, const common::SettingsSection& section) {
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect();
    const QRect g = dialog->frameGeometry();
    common::WindowPlacement current;
    current.normal = {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
    auto p =
        section.ReadPlacement("Window", current, 1, screen.width(), screen.height(), false);
    if (p) dialog->move(p->normal.left, p->normal.top);
}

void SaveDialogPlacement(const QDialog* dialog, const common::SettingsSection& section) {
    const QRect g = dialog->frameGeometry();
    common::WindowPlacement p;
    p.normal = {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
    section.WritePlacement("Window", p);
}

}  // namespace orva::geo::ui
