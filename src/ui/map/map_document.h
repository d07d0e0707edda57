#pragma once
// One open map: its MapImage, where it came from, its change count and its windows. It is the
// canvas's drawing target while one of its windows is active.

#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QRect>

#include "map/drawing_target.h"
#include "map/map_image.h"
#include "ui/shell/document_type.h"

namespace orva::map {
class Canvas;
}
namespace orva::shell {
class DocumentRecord;
}

namespace orva::mapwin {

class MapWindow;

class MapDocument : public QObject, public map::DrawingTarget, public shell::DocumentContent {
    Q_OBJECT
public:
    explicit MapDocument(std::unique_ptr<map::MapImage> image, QObject* parent = nullptr);
    ~MapDocument() override;

    map::MapImage& Image() { return *image_; }
    const map::MapImage& Image() const { return *image_; }
    // Replaces the map (revert); the windows repaint.
    void ReplaceImage(std::unique_ptr<map::MapImage> image);

    // --- DrawingTarget ---
    map::MapImage& TargetImage() override { return *image_; }
    void ImageChanged(const QRect& area) override;
    void MarkModified() override;

    // Changes since the last save (0 = clean): the record's count when the document is open
    // in the manager.
    int ChangeCount() const;
    void ClearChanges();
    // The document manager's record of this map (none for a map outside the manager).
    void SetRecord(shell::DocumentRecord* record) { record_ = record; }
    shell::DocumentRecord* Record() const { return record_; }

    const std::string& Path() const { return path_; }
    int FileKind() const { return kind_; }
    void SetPath(const std::string& path, int kind);

    // Saves to path in kind (O3M or BMP by map::MapFileKind); the old file stays when it fails.
    bool SaveAs(const std::string& path, int kind);

    // The canvas this map is drawn on once its windows exist (the map windows' canvas); none
    // for a map outside the manager.
    void SetCanvas(map::Canvas* canvas) { canvas_ = canvas; }
    // Makes this map the canvas's drawing target (activation).
    void MakeTarget();

    void AddWindow(MapWindow* window);
    void RemoveWindow(MapWindow* window);
    const std::vector<MapWindow*>& Windows() const { return windows_; }

signals:
    // Image pixels changed in area (image coordinates; empty = all).
    void imageChanged(const QRect& area);
    void modifiedChanged(int changes);

private:
    std::unique_ptr<map::MapImage> image_;
    map::Canvas* canvas_ = nullptr;
    std::vector<MapWindow*> windows_;
    shell::DocumentRecord* record_ = nullptr;
    std::string path_;
    int kind_ = 0;
    int changes_ = 0;
};

}  // namespace orva::mapwin
