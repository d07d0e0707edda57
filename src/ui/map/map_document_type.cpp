#include "ui/map/map_document_type.h"

#include <algorithm>

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include "common/file_lock.h"
#include "common/progress.h"
#include "data/data_file_kind.h"
#include "exchange/map_geotiff.h"
#include "map/canvas.h"
#include "map/map_file.h"
#include "ui/map/map_document.h"
#include "ui/map/map_menus.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_window.h"
#include "ui/map/map_workspace.h"
#include "ui/map/new_map_dialog.h"
#include "ui/map/style_list.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/bars.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/document_record.h"
#include "ui/shell/progress_dialog.h"

namespace orva::mapwin {

namespace {

// The reader's progress, passed from its thread to the dialog's through the future: the rows
// read as its progress value (0..99), Cancel as its cancellation, seen at the reader's next
// step.
class PromiseProgress final : public common::Progress {
public:
    explicit PromiseProgress(QPromise<void>& promise) : promise_(promise) {
        promise_.setProgressRange(0, 100);
    }
    void restart(int64_t total) override { total_ = total; }
    bool step(int64_t done) override {
        if (total_ > 0) promise_.setProgressValue(int(std::min<int64_t>(99, done * 100 / total_)));
        return !promise_.isCanceled();
    }
    void setInfo(std::string_view) override {}

private:
    QPromise<void>& promise_;
    int64_t total_ = 0;
};

// Reads a map; a large one on a pool thread while the progress dialog shows how many of its
// rows are read, so the window stays alive. Cancel stops the reader and sets `canceled`.
std::unique_ptr<map::MapImage> ReadWithProgress(const std::string& path, int kind,
                                                QWidget* parent, bool& canceled) {
    canceled = false;
    const qint64 size = QFileInfo(QString::fromStdString(path)).size();
    if (size < kProgressReadBytes || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return map::MapFile_Read(path, kind);
    std::unique_ptr<map::MapImage> result;
    QFutureWatcher<void> reading;
    {
        shell::ProgressDialog progress(
            parent, "Open", "Reading " + QFileInfo(QString::fromStdString(path)).fileName(), 100);
        QEventLoop loop;
        bool stepping = false;  // a step processes events, which may bring the next value
        QObject::connect(&reading, &QFutureWatcherBase::progressValueChanged, &loop,
                         [&](int percent) {
                             if (stepping) return;
                             stepping = true;
                             if (!progress.step(percent)) reading.cancel();
                             stepping = false;
                         });
        QObject::connect(&reading, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        reading.setFuture(QtConcurrent::run([&path, kind, &result](QPromise<void>& promise) {
            PromiseProgress rows(promise);
            result = map::MapFile_Read(path, kind, &rows);
        }));
        loop.exec();
        reading.waitForFinished();
        canceled = progress.canceled() || reading.isCanceled();
    }
    if (canceled) return nullptr;
    return result;
}

}  // namespace

MapDocumentType::MapDocumentType() : workspace_(std::make_unique<MapWorkspace>()) {}
MapDocumentType::~MapDocumentType() {
    // The controls go with the tools they show.
    UnregisterStyleBarControls();
}

int MapDocumentType::menuId() const {
    return kMapMenu;
}
std::span<const res::MenuEntry> MapDocumentType::menu() const {
    return kMapMenuEntries;
}
std::span<const res::AccelEntry> MapDocumentType::accelerators() const {
    return kMapAccelEntries;
}

bool MapDocumentType::open(shell::OpenRequest& request) {
    const std::string path = request.path.toStdString();
    const int kind = map::MapFile_Sniff(path);
    // A file whose name or first bytes say it is a map is opened as one or refused with the
    // reader's reason, never handed on to be read as a table of text.
    auto refuse = [&] {
        request.claimed = true;
        request.message = QString("Cannot open %1 as a map: %2.")
                              .arg(QFileInfo(request.path).fileName(),
                                   QString::fromStdString(map::MapFile_Refusal(path)));
        return false;
    };
    if (kind == map::kMapFileUnknown) return data::LooksLikeMapFile(path) ? refuse() : false;
    bool canceled = false;
    auto image = ReadWithProgress(path, kind, request.parent, canceled);
    if (canceled) {
        request.cancelled = true;
        return false;
    }
    if (!image) return refuse();
    auto doc = std::make_unique<MapDocument>(std::move(image));
    doc->SetPath(path, kind);
    doc->StartFromFile(path, kind);
    // Save goes back in the file's own form; an IMG file is saved as O3M through Save As.
    request.formatIndex = kind == map::kMapFileO3m ? 1 : kind == map::kMapFileBmp ? 2 : 0;
    request.content = std::move(doc);
    return true;
}

shell::DocumentWindow* MapDocumentType::createWindow(shell::DocumentRecord& doc, QWidget* parent) {
    MapDocument* map = doc.contentAs<MapDocument>();
    if (!map) return nullptr;
    map->SetRecord(&doc);
    map->SetCanvas(&workspace_->Canvas());
    return new MapWindow(doc, *map, *workspace_, parent);
}

shell::SaveResult MapDocumentType::save(shell::DocumentRecord& doc,
                                        const shell::SaveRequest& request) {
    MapDocument* map = doc.contentAs<MapDocument>();
    if (!map) return {false, {}};
    const int kind = request.formatIndex == 2             ? map::kMapFileBmp
                     : request.formatIndex == kFormatPng ? map::kMapFilePng
                                                         : map::kMapFileO3m;
    std::string error;
    // Another program changing the file meanwhile would lose its changes or ours.
    auto lock = common::FileLock::Acquire(request.path.toStdString(), &error);
    if (!lock) return {false, QString::fromStdString(error)};
    if (request.formatIndex == kFormatGeoTiff) {
        shell::ProgressDialog progress(request.parent, "Save", QFileInfo(request.path).fileName(), 0);
        map->BeginChange();
        if (!exchange::WriteGeoTiff(map->Image(), request.path.toStdString(), error, &progress))
            return {false, QString::fromStdString(error)};
        map->RecordExport(request.path.toStdString(), std::nullopt);
        return {true, {}};
    }
    if (!map->SaveAs(request.path.toStdString(), kind))
        return {false, QString("Cannot save the map to %1.").arg(request.path)};
    // A picture carries the map's place to GIS tools in a world file and a .prj beside it, as
    // orva-batch convert writes them. The picture itself is saved; a world file that cannot be
    // written is only told.
    if (kind != map::kMapFileO3m && !exchange::WriteWorldFiles(map->Image(), request.path.toStdString(), error))
        shell::WarningBox(request.parent, QString::fromStdString(error));
    return {true, {}};
}

void MapDocumentType::release(shell::DocumentRecord& doc) {
    MapDocument* map = doc.contentAs<MapDocument>();
    if (!map) return;
    map::Canvas& canvas = workspace_->Canvas();
    if (canvas.Target() == map) {
        workspace_->Tools().TargetChanged();
        canvas.ReleaseTarget();
    }
    map->SetRecord(nullptr);
}

bool MapDocumentType::doCommand(int id) {
    if (id != cmd::kFileNewMap) return false;
    RunNewMapCommand(QApplication::activeWindow(), *workspace_);
    return true;
}

bool MapDocumentType::commandState(int id, shell::CommandState& state) {
    if (id != cmd::kFileNewMap) return false;
    state.flags = shell::CommandState::kEnabled;
    return true;
}

MapWorkspace* RegisterMapDocuments(shell::DocumentManager& manager) {
    manager.registerType(std::make_unique<MapDocumentType>());
    MapWorkspace* workspace = MapWorkspaceOf(manager);
    if (workspace) RegisterStyleBarControls(*workspace);
    return workspace;
}

MapWorkspace* MapWorkspaceOf(const shell::DocumentManager& manager) {
    auto* type = dynamic_cast<MapDocumentType*>(manager.findType(shell::kDocTypeMap));
    return type ? &type->Workspace() : nullptr;
}

}  // namespace orva::mapwin
