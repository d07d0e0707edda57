// Enabled means it acts: in each state of a map window (every tool, with and without a
// selection) and of a data window (each kind of selection), every command of the menus and tool
// bars that the user sees enabled either changes something the user can see (a document, the
// windows, the commands' marks and texts, the focus, the clipboard, the settings) or shows
// something (a message, a dialog, a file dialog, a window). An enabled command that does neither
// is silent: the walk lists each one with the state it was found in.

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDialog>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "data/data_defaults.h"
#include "data/data_table.h"
#include "map/fill_pattern.h"
#include "map/floating_selection.h"
#include "map/line_style.h"
#include "map/map_clipboard.h"
#include "map/map_image.h"
#include "projection/projection.h"
#include "support/command_walk.h"
#include "ui/data/data_document.h"
#include "ui/data/data_selection.h"
#include "ui/data/data_table_model.h"
#include "ui/data/data_view.h"
#include "ui/data/data_window.h"
#include "ui/map/map_clipboard_commands.h"
#include "ui/map/map_document.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_view.h"
#include "ui/map/map_window.h"
#include "ui/map/map_workspace.h"
#include "ui/map/palette_pane.h"
#include "ui/shell/app_frame.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_record.h"
#include "ui/shell/document_type.h"
#include "ui/shell/help.h"

using namespace orva;

namespace {

using shell::CommandState;

// --- What the user can see ---

void Put(QDataStream& out, const QImage& image) {
    out << QByteArray(reinterpret_cast<const char*>(image.constBits()), qsizetype(image.sizeInBytes()));
}

void PutMap(QDataStream& out, mapwin::MapDocument& doc, mapwin::MapWorkspace& maps) {
    map::MapImage& image = doc.Image();
    Put(out, image.Image());
    Put(out, image.Mask());
    for (int i = 0; i < map::kPaletteSize; ++i) {
        const std::string* name = image.Palette().GetName(i);
        out << image.Palette().IsFree(i) << image.Palette().GetColour(i)
            << QString::fromStdString(name ? *name : std::string());
    }
    out << (image.GetProjection() != nullptr) << image.GetSelection();
    map::Canvas& canvas = maps.Canvas();
    if (canvas.Target() == &doc)
        out << map::MapClip_IsFloating(canvas) << map::MapClip_GetRect(canvas);
}

void PutMapWindow(QDataStream& out, mapwin::MapWindow& w) {
    out << w.Layout() << w.SelectionOutline() << w.ViewB()->Origin() << w.ViewB()->Enlarge()
        << w.ViewA()->isVisible() << w.Palette()->ActiveSlot() << w.Palette()->isVisible();
}

void PutTools(QDataStream& out, mapwin::MapWorkspace& maps) {
    mapwin::MapTools& t = maps.Tools();
    out << t.Current() << t.LineStyle() << t.FillPattern();
    for (int slot = mapwin::kSlotLineColour; slot <= mapwin::kSlotTextColour; ++slot)
        out << t.ColourSlot(slot);
}

void PutData(QDataStream& out, data::ui::DataWindow& w) {
    data::DataTable* t = w.table();
    if (!t) return;
    out << t->recordCount() << t->fieldCount();
    for (int f = 0; f < t->fieldCount(); ++f) {
        data::FieldDef d;
        if (t->getFieldDef(f, d)) out << QString::fromStdString(d.name) << int(d.type);
        for (int32_t r = 0; r < t->recordCount(); ++r)
            out << w.dataDocument()->model()->cellText(r, f);
    }
    const data::ui::Selection& s = w.selection();
    out << s.kind << s.firstRecord << s.lastRecord << s.firstField << s.lastField
        << w.view()->font().toString();
}

// Everything above for the whole program, with the state of each command in `ids` (enabled,
// checked, its text), as one digest.
QByteArray Seen(testing::FrameFixture& fx, const std::vector<int>& ids) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    shell::AppFrame& frame = fx.frame();
    out << frame.isVisible() << frame.statusBar()->isVisible();
    if (auto* mdi = frame.findChild<QMdiArea*>()) {
        for (QMdiSubWindow* sub : mdi->subWindowList())
            out << sub->windowTitle() << sub->geometry() << int(sub->windowState())
                << (sub == mdi->activeSubWindow());
    }
    for (int id : ids) {
        CommandState s;
        out << frame.queryCommandState(id, s) << s.flags << s.newTextId << s.newId;
    }
    const QWidget* focus = QApplication::focusWidget();
    out << QString(focus ? focus->metaObject()->className() + focus->objectName() : QString());
    if (const QMimeData* m = QApplication::clipboard()->mimeData())
        for (const QString& f : m->formats()) out << f << m->data(f);
    QFile ini(fx.settingsPath());
    if (ini.open(QIODevice::ReadOnly)) out << ini.readAll();
    mapwin::MapWorkspace* maps = mapwin::MapWorkspaceOf(fx.docs());
    if (maps) PutTools(out, *maps);
    for (shell::DocumentRecord* doc : fx.docs().Documents()) {
        out << doc->title() << doc->changeCount();
        if (auto* m = doc->contentAs<mapwin::MapDocument>(); m && maps) PutMap(out, *m, *maps);
        for (shell::DocumentWindow* w : fx.docs().DocumentWindows(doc)) {
            if (auto* mw = dynamic_cast<mapwin::MapWindow*>(w)) PutMapWindow(out, *mw);
            if (auto* dw = dynamic_cast<data::ui::DataWindow*>(w)) PutData(out, *dw);
        }
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// --- What a command shows ---

// Counts what comes up while a command runs and takes it away again, as a user closing it:
// messages and file dialogs answered by the hooks, modal dialogs rejected as they open, and
// windows that open beside the frame (modeless dialogs, the help window), closed afterwards.
class Witness {
public:
    explicit Witness(testing::FrameFixture& fx) : fx_(fx) {
        shell::SetFileDialogHook([this](bool, shell::FileDialogRequest&) {
            ++shown_;
            return std::optional<QString>();
        });
        fx_.answer = [this](int id, const QString&) {
            // Save changes? No: nothing is written and the close goes on.
            return id == shell::kMsgSaveChanges ? shell::kIdNo : shell::kIdCancel;
        };
        modals_.setInterval(0);
        QObject::connect(&modals_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) return;
            ++shown_;
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            else
                modal->close();
        });
        modals_.start();
    }
    ~Witness() {
        modals_.stop();
        shell::SetFileDialogHook({});
    }

    // Runs `act` and answers how many things it showed (messages, dialogs, windows).
    int Watch(const std::function<void()>& act) {
        const std::set<QWidget*> before = Windows();
        const qsizetype messages = fx_.asked.size();
        shown_ = 0;
        act();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        int shown = shown_ + int(fx_.asked.size() - messages);
        for (QWidget* w : Windows()) {
            if (before.count(w)) continue;
            ++shown;
            w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown;
    }

private:
    std::set<QWidget*> Windows() const {
        std::set<QWidget*> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<shell::AppFrame*>(w)) open.insert(w);
        return open;
    }
    testing::FrameFixture& fx_;
    QTimer modals_;
    int shown_ = 0;
};

// --- The commands a user sees ---

QAction* BarAction(shell::AppFrame& frame, int id) {
    shell::FrameBars& bars = frame.bars();
    for (QToolBar* bar : {bars.mainBar(), bars.styleBar(), bars.paintBar()})
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && a->data().toInt() == id && !qobject_cast<QWidgetAction*>(a))
                return a;
    return nullptr;
}

// The menu items of the active window's kind (with the frame's own) and the tool bar buttons.
std::vector<int> Commands(shell::AppFrame& frame, std::span<const res::MenuEntry> menu) {
    std::set<int> ids;
    for (const res::MenuEntry& e : menu)
        if (e.kind == res::MenuKind::kItem && e.id > 0) ids.insert(e.id);
    shell::FrameBars& bars = frame.bars();
    for (QToolBar* bar : {bars.mainBar(), bars.styleBar(), bars.paintBar()})
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && a->data().toInt() > 0 && !qobject_cast<QWidgetAction*>(a))
                ids.insert(a->data().toInt());
    return {ids.begin(), ids.end()};
}

// Whether the user sees `id` enabled: its menu item or tool bar button, as the frame last
// refreshed them; a command with neither is asked.
bool SeenEnabled(shell::AppFrame& frame, int id) {
    frame.updateCommandUi();
    frame.idleStep();
    QAction* item = frame.commandAction(id);
    if (item && item->menu() == nullptr) return item->isEnabled();
    if (QAction* button = BarAction(frame, id)) return button->isEnabled();
    CommandState s;
    return frame.queryCommandState(id, s) && (s.flags & CommandState::kEnabled);
}

// The current choice of a set of radio items: choosing it again keeps it, as the menu shows.
bool CurrentChoice(shell::AppFrame& frame, int id) {
    CommandState s;
    return frame.queryCommandState(id, s) && (s.flags & CommandState::kRadio) &&
           (s.flags & CommandState::kChecked);
}

// A state of a window: builds the program in it (`set up`, once) and puts back what the last
// command may have moved (`again`, before every command).
struct WalkState {
    QString name;
    std::function<bool(testing::FrameFixture&)> setUp;
    std::function<void(testing::FrameFixture&)> again;
    testing::FrameFixture::Kinds kinds = testing::RegisterAllKinds;
};

// "state: id text" for each command enabled in the state that acts silently. A command that
// closed a window or the frame is done: the state is built afresh for the next.
// `kind`: the document type whose menu is walked (0: the frame's own menu).
// `ran` lists the commands run.
QStringList SilentCommands(const WalkState& state, int kind, std::vector<int>& ran,
                           std::vector<int> extra = {}) {
    QStringList silent;
    ran.clear();
    std::unique_ptr<testing::FrameFixture> fx;
    auto build = [&] {
        fx.reset();
        fx = std::make_unique<testing::FrameFixture>(state.kinds);
        fx->frame();
        if (!state.setUp(*fx)) {
            silent << state.name + ": cannot be set up";
            fx.reset();
        }
    };
    build();
    if (!fx) return silent;
    shell::DocumentType* type = kind ? fx->docs().findType(kind) : nullptr;
    if (kind && !type) return {state.name + ": no such kind"};
    std::vector<int> ids = Commands(fx->frame(), type ? type->menu() : std::span(res::kFrameMenuEntries));
    ids.insert(ids.end(), extra.begin(), extra.end());
    for (int id : ids) {
        if (!fx) build();
        if (!fx) break;
        shell::AppFrame& frame = fx->frame();
        // A dialog or window that came and went may have taken the activation with it.
        if (!frame.isActiveWindow()) {
            frame.activateWindow();
            if (!QTest::qWaitForWindowActive(&frame)) qWarning("the frame is not active");
        }
        if (state.again) state.again(*fx);
        if (!SeenEnabled(frame, id) || CurrentChoice(frame, id)) continue;
        ran.push_back(id);
        if (qEnvironmentVariableIsSet("ORVA_WALK_TRACE")) qInfo("%s: %d", qPrintable(state.name), id);
        const size_t windows = fx->docs().AllDocumentWindows().size();
        const QByteArray before = Seen(*fx, ids);
        int shown = 0;
        {
            Witness witness(*fx);
            shown = witness.Watch([&] { frame.routeCommand(id); });
        }
        const bool ended = !frame.isVisible() || fx->docs().AllDocumentWindows().size() != windows;
        if (shown == 0 && !ended && Seen(*fx, ids) == before) {
            const char* text = res::String(id);
            silent << QStringLiteral("%1: %2 %3").arg(state.name).arg(id).arg(QString::fromUtf8(text ? text : ""));
        }
        if (ended) fx.reset();
    }
    return silent;
}

// --- The map window's states ---

// A 60 x 40 equirectangular map with two colours, one in use, as the active window.
mapwin::MapWindow* OpenMap(testing::FrameFixture& fx) {
    auto image = map::MapImage::Create(60, 40);
    image->Palette().SetRgb(0, "Background", 255, 255, 255);
    image->Palette().SetRgb(1, "Red", 255, 0, 0);
    auto p = geo::ProjectionCreate(geo::MakeProjectionParams(geo::PROJ_EQUIRECTANGULAR, 60, 40, 0, 20, -20, 0));
    if (!p || !image->AttachProjection(*p)) return nullptr;
    image->Image().fill(0);
    for (int x = 10; x < 20; ++x) image->Image().scanLine(10)[x] = 1;
    image->RecountColours();
    auto content = std::make_unique<mapwin::MapDocument>(std::move(image));
    if (!fx.docs().NewDocument(shell::kDocTypeMap, std::move(content))) return nullptr;
    auto* w = dynamic_cast<mapwin::MapWindow*>(fx.docs().ActiveDocumentWindow());
    if (w) w->Activate();
    return w;
}

mapwin::MapWindow* ActiveMap(testing::FrameFixture& fx) {
    return dynamic_cast<mapwin::MapWindow*>(fx.docs().ActiveDocumentWindow());
}

// The tool, the paint styles it starts with, the selection and a bitmap on the clipboard; with
// `drawn`, a line just drawn (Undo has something to undo).
void MapAgain(testing::FrameFixture& fx, int tool, bool selection, bool drawn) {
    mapwin::MapWindow* w = ActiveMap(fx);
    if (!w) return;
    mapwin::MapWorkspace& maps = *mapwin::MapWorkspaceOf(fx.docs());
    maps.Styles().SetLine(map::LineStyle::kSlotPaintTool, map::LineStyle::kSolid1);
    maps.Styles().SetFill(map::FillPattern::kSlotPaintTool, map::FillPattern::kSolid);
    w->Activate();
    maps.Tools().SelectTool(tool);
    const map::MapImage& image = w->Document().Image();
    mapwin::CopySelectionToClipboard(image, QRect(8, 8, 4, 4));
    w->SetSelection(selection ? QRect(5, 5, 20, 15) : QRect());
    if (drawn) {
        map::Canvas& canvas = maps.Canvas();
        canvas.Commit();
        if (canvas.BeginDrawing()) {
            canvas.SelectTools(map::Canvas::CreatePen(Qt::SolidLine, 1, 1));
            canvas.MoveTo(2, 30);
            canvas.LineTo(40, 30);
            canvas.EndDrawing();
        }
    }
    if (auto* sub = fx.docs().subWindowOf(w)) {
        sub->showNormal();
        sub->setGeometry(0, 0, 500, 400);
    }
    fx.frame().statusBar()->show();
    w->ViewB()->setFocus();
}

std::vector<int> MapTools() {
    std::vector<int> tools = {mapwin::kToolNone, mapwin::kToolSelect, mapwin::kToolZoom,
                              mapwin::kToolSpy, mapwin::kToolGridRadius};
    for (int t = mapwin::kToolPen; t <= mapwin::kToolPolygon; ++t) tools.push_back(t);
    return tools;
}

// --- The data window's states ---

data::ui::DataWindow* OpenData(testing::FrameFixture& fx) {
    data::FieldList fields;
    for (auto [name, type] : {std::pair{"NAME", data::kText}, {"LATITUDE", data::kFloat},
                              {"LONGITUDE", data::kFloat}, {"COUNT", data::kInt}}) {
        data::FieldDef d;
        d.name = name;
        d.type = type;
        data::setDefaultDisplayFormat(d);
        fields.add(d);
    }
    auto t = data::DataTable::createTable(fields);
    for (int r = 0; r < 4; ++r) {
        t->setText(r, 0, "n" + std::to_string(r));
        t->setNumber(r, 1, 10 + r);
        t->setNumber(r, 2, 20 - r);
        t->setNumber(r, 3, r * r);
    }
    auto content = std::make_unique<data::ui::DataDocument>(std::move(t));
    if (!fx.docs().NewDocument(shell::kDocTypeData, std::move(content))) return nullptr;
    return dynamic_cast<data::ui::DataWindow*>(fx.docs().ActiveDocumentWindow());
}

void DataAgain(testing::FrameFixture& fx, int kind) {
    auto* w = dynamic_cast<data::ui::DataWindow*>(fx.docs().ActiveDocumentWindow());
    if (!w) return;
    QApplication::clipboard()->setText(QStringLiteral("7"));
    const int rows = w->view()->rowCount(), fields = w->view()->fieldCount();
    if (kind == data::ui::kSelectFields)
        w->setSelection(data::ui::MakeSelection(kind, 0, 1, 0, 2, rows, fields));
    else if (kind == data::ui::kSelectRecords)
        w->setSelection(data::ui::MakeSelection(kind, 1, 0, 2, 0, rows, fields));
    else
        w->setSelection(data::ui::MakeSelection(kind, 1, 1, 2, 3, rows, fields));
    if (auto* sub = fx.docs().subWindowOf(w)) {
        sub->showNormal();
        sub->setGeometry(0, 0, 500, 400);
    }
    fx.frame().statusBar()->show();
    w->view()->setFocus();
}

// --- A planted gap: a command answered enabled that does nothing ---

constexpr int kPlantedSilent = 8968;

class SilentKind : public shell::DocumentType {
public:
    int code() const override { return 0x5151; }
    QString untitledWord() const override { return QStringLiteral("Silent"); }
    QString windowClassName() const override { return QStringLiteral("SilentWindow"); }
    QStringList extensions() const override { return {}; }
    shell::DetectOrder detectOrder() const override { return {9, 9}; }
    bool open(shell::OpenRequest&) override { return false; }
    shell::DocumentWindow* createWindow(shell::DocumentRecord&, QWidget*) override { return nullptr; }
    bool doCommand(int id) override { return id == kPlantedSilent; }
    bool commandState(int id, CommandState& state) override {
        if (id != kPlantedSilent) return false;
        state.flags = CommandState::kEnabled;
        return true;
    }
};

}  // namespace

class EnabledActsTest : public QObject {
    Q_OBJECT

private slots:
    void everyEnabledMapCommandActs_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("drawn");
        for (int tool : MapTools())
            for (bool selection : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(tool).arg(selection ? "selection" : "none")))
                    << tool << selection << false;
        // Undo and Redo: after a line, under a paint tool and under the selection tool.
        for (int tool : {int(mapwin::kToolPen), int(mapwin::kToolSelect)})
            QTest::newRow(qPrintable(QStringLiteral("%1 drawn").arg(tool))) << tool << false << true;
    }
    void everyEnabledMapCommandActs() {
        QFETCH(int, tool);
        QFETCH(bool, selection);
        QFETCH(bool, drawn);
        WalkState state{QStringLiteral("map, tool %1%2%3").arg(tool).arg(selection ? ", selection" : "", drawn ? ", drawn" : ""),
                        [](testing::FrameFixture& fx) { return OpenMap(fx) != nullptr; },
                        [tool, selection, drawn](testing::FrameFixture& fx) { MapAgain(fx, tool, selection, drawn); }};
        std::vector<int> ran;
        const QStringList silent = SilentCommands(state, shell::kDocTypeMap, ran);
        QVERIFY2(silent.isEmpty(), qPrintable(silent.join('\n')));
        QVERIFY2(ran.size() >= 60, qPrintable(QString::number(ran.size())));
        // After a line, Undo is one of the commands that act.
        QCOMPARE(std::count(ran.begin(), ran.end(), int(cmd::kEditUndo)), drawn ? 1 : 0);
    }

    void everyEnabledDataCommandActs_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("cells") << int(data::ui::kSelectBlock);
        QTest::newRow("records") << int(data::ui::kSelectRecords);
        QTest::newRow("fields") << int(data::ui::kSelectFields);
        QTest::newRow("all") << int(data::ui::kSelectAll);
    }
    void everyEnabledDataCommandActs() {
        QFETCH(int, kind);
        WalkState state{QStringLiteral("data, selection %1").arg(kind),
                        [](testing::FrameFixture& fx) { return OpenData(fx) != nullptr; },
                        [kind](testing::FrameFixture& fx) { DataAgain(fx, kind); }};
        std::vector<int> ran;
        const QStringList silent = SilentCommands(state, shell::kDocTypeData, ran);
        QVERIFY2(silent.isEmpty(), qPrintable(silent.join('\n')));
        QVERIFY2(ran.size() >= 15, qPrintable(QString::number(ran.size())));
    }

    // With no document open: the frame's own menu.
    void everyEnabledFrameCommandActs() {
        WalkState state{QStringLiteral("frame"), [](testing::FrameFixture&) { return true; }, {}};
        std::vector<int> ran;
        const QStringList silent = SilentCommands(state, 0, ran);
        QVERIFY2(silent.isEmpty(), qPrintable(silent.join('\n')));
        QVERIFY2(ran.size() >= 6, qPrintable(QString::number(ran.size())));
    }

    // The walk finds a command that is enabled and does nothing.
    void aPlantedSilentCommandIsFound() {
        WalkState state{QStringLiteral("planted"), [](testing::FrameFixture&) { return true; }, {},
                        [](shell::DocumentManager& docs) {
                            testing::RegisterAllKinds(docs);
                            docs.registerType(std::make_unique<SilentKind>());
                        }};
        std::vector<int> ran;
        const QStringList silent = SilentCommands(state, 0, ran, {kPlantedSilent});
        QCOMPARE(silent, QStringList{QStringLiteral("planted: %1 ").arg(kPlantedSilent)});
    }
};

QTEST_MAIN(EnabledActsTest)
#include "enabled_acts_test.moc"
