#include "ui/map/map_document_type.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include <QApplication>
#include <QFileInfo>
#include <QThread>

#include "common/file_lock.h"
#include "common/progress.h"
#include "map/canvas.h"
#include "map/map_file.h"
#include "ui/map/map_document.h"
#include "ui/map/map_menus.h"
#include "ui/map/map_tools.h"
#include "ui/map/map_window.h"
#include "ui/map/new_map_dialog.h"
#include "ui/map/style_list.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/bars.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_record.h"
#include "ui/shell/progress_dialog.h"

namespace orva::mapwin {

namespace {

// The reader's progress, passed from its thread to the dialog's: the reader stores, the
// dialog's loop reads, and Cancel is seen by the reader at its next step.
class SharedProgress final : public common::Progress {
public:
    void restart(int64_t total) override {
        done_ = 0;
        total_ = total;
    }
    bool step(int64_t done) override {
        done_ = done;
        return !cancel_;
    }
    void setInfo(std::string_view) override {}
    // 0..99 while reading; -1 before the reader has told its total.
    int Percent() const {
        const int64_t total = total_;
        return total > 0 ? int(std::min<int64_t>(99, done_ * 100 / total)) : -1;
    }
    void Cancel() { cancel_ = true; }

private:
    std::atomic<int64_t> total_{0}, done_{0};
    std::atomic<bool> cancel_{false};
};

// Reads a map; a large one on a worker thread while the progress dialog shows how many of its
// rows are read, so the window stays alive. Cancel stops the reader.
std::unique_ptr<map::MapImage> ReadWithProgress(const std::string& path, int kind,
                                                QWidget* parent) {
    const qint64 size = QFileInfo(QString::fromStdString(path)).size();
    if (size < kProgressReadBytes || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return map::MapFile_Read(path, kind);
    std::unique_ptr<map::MapImage> result;
    std::atomic<bool> done{false};
    bool canceled = false;
    SharedProgress rows;
    std::thread reader([&] {
        result = map::MapFile_Read(path, kind, &rows);
        done = true;
    });
    {
        shell::ProgressDialog progress(
            parent, "Open", "Reading " + QFileInfo(QString::fromStdString(path)).fileName(), 100);
        while (!done) {
            if (!progress.step(std::max(0, rows.Percent()))) {
                canceled = true;
                rows.Cancel();
                break;
            }
            QThread::msleep(30);
        }
    }
    reader.join();
    if (canceled) return nullptr;
    return result;
}

}  // namespace

MapDocumentType::MapDocumentType() = default;
MapDocumentType::~MapDocumentType() = default;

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
    if (kind == map::kMapFileUnknown) return false;
    auto image = ReadWithProgress(path, kind, request.parent);
    if (!image) return false;
    auto doc = std::make_unique<MapDocument>(std::move(image));
    doc->SetPath(path, kind);
    // Save goes back in the file's own form; an IMG file is saved as O3M through Save As.
    request.formatIndex = kind == map::kMapFileO3m ? 1 : kind == map::kMapFileBmp ? 2 : 0;
    request.content = std::move(doc);
    return true;
}

shell::DocumentWindow* MapDocumentType::createWindow(shell::DocumentRecord& doc, QWidget* parent) {
    MapDocument* map = doc.contentAs<MapDocument>();
    if (!map) return nullptr;
    map->SetRecord(&doc);
    return new MapWindow(doc, *map, parent);
}

shell::SaveResult MapDocumentType::save(shell::DocumentRecord& doc,
                                        const shell::SaveRequest& request) {
    MapDocument* map = doc.contentAs<MapDocument>();
    if (!map) return {false, {}};
    const int kind = request.formatIndex == 2 ? map::kMapFileBmp : map::kMapFileO3m;
    std::string error;
    // Another program changing the file meanwhile would lose its changes or ours.
    auto lock = common::FileLock::Acquire(request.path.toStdString(), &error);
    if (!lock) return {false, QString::fromStdString(error)};
    if (!map->SaveAs(request.path.toStdString(), kind))
        return {false, QString("Cannot save the map to %1.").arg(request.path)};
    return {true, {}};
}

void MapDocumentType::release(shell::DocumentRecord& doc) {
    MapDocument* map = doc.contentAs<MapDocument>();
    if (!map) return;
    map::Canvas& canvas = map::Canvas::Instance();
    if (canvas.Target() == map) {
        MapTools::Instance().TargetChanged();
        canvas.ReleaseTarget();
    }
    map->SetRecord(nullptr);
}

bool MapDocumentType::doCommand(int id) {
    if (id != cmd::kFileNewMap) return false;
    RunNewMapCommand(QApplication::activeWindow());
    return true;
}

bool MapDocumentType::commandState(int id, shell::CommandState& state) {
    if (id != cmd::kFileNewMap) return false;
    state.flags = shell::CommandState::kEnabled;
    return true;
}

void RegisterMapDocuments(shell::DocumentManager& manager) {
    manager.registerType(std::make_unique<MapDocumentType>());
    RegisterStyleBarControls();
}

}  // namespace orva::mapwin
