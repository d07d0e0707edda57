#pragma once
// One open map: its MapImage, where it came from, its change count and its windows. It is the
// canvas's drawing target while one of its windows is active.

#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QRect>

#include "common/change_log.h"
#include "map/drawing_target.h"
#include "map/map_image.h"
#include "projection/projection.h"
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

    // --- The changes orva-batch can make again ---
    // The map began as a new map (its size, palette and projection go into the script's
    // new-map line as they stand at the first change after it) or as the map file at path.
    void StartAsNewMap();
    void StartFromFile(const std::string& path, int kind);
    // The projection parameters the Set Map Projection dialog gave the map: a new map takes
    // them in its new-map line, a map already in the script gets a set-projection line.
    // BeforeProjection comes before the dialog, so that what changed before is told first.
    void BeforeProjection();
    void NoteProjection(const geo::ProjectionParams& params);
    // Before a change that is recorded: writes the pending new-map line, or notes that the
    // palette or projection changed since the last recorded change.
    void BeginChange();
    // A change of this map (after BeginChange): words are orva-batch's after the command's name, with the map
    // read and written as kDocument words. It is the canvas's current action when the canvas
    // draws on this map.
    void RecordChange(const std::string& step, std::vector<common::ScriptWord> words,
                      common::RecordedChange::Runs runs = common::RecordedChange::Runs::kBatch,
                      std::string sideBytes = {});
    // A change the script cannot make yet: a comment says so where it happened.
    void NoteUnscripted(const std::string& what);
    // The same for a drawing of the canvas's current action: its undo takes the comment out.
    void NoteUnscriptedDrawing(const std::string& what);
    // Colours were just added for the change about to be recorded, which adds them itself:
    // they are no palette change of their own (else a palette line outside the change would
    // keep them after its undo took them out of the map).
    void ColoursAddedForChange() { NoteLook(); }
    // The map was saved to path as a picture of kind (a map file kind; none for GeoTIFF):
    // the convert line that makes it, when path's extension tells convert that kind.
    void RecordExport(const std::string& path, std::optional<int> kind);
    // The canvas undid or redid its current action.
    void UndoToggled();
    // A paint gesture of the canvas's current action as the lines of a draw operations file
    // (its tools and modes, then its figure). It replaces what the same action recorded before:
    // a text retyped or moved, a pasted bitmap moved, a stroke that grew.
    void RecordPaint(const std::string& step, const std::string& ops);
    // The current action's gesture drew nothing after all (its text emptied or cancelled).
    void WithdrawPaint();
    // The palette's names and colours, where they differ from what the script has given the
    // map so far, as a palette line (before an undo changes the palette, and after the palette
    // pane's edits).
    void SyncPalette();
    // The palette pane moved colour from to index to (its pixels with it).
    void RecordColourMove(int from, int to);
    const common::ChangeLog& Changes() const { return log_; }
    // Writes the script of the standing changes to path, and its setup files beside it.
    bool ExportCommands(const std::string& path);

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
    common::ChangeLog log_;
    // A new map whose new-map line is not written yet.
    bool newMapPending_ = false;
    // What the size and projection were at the last recorded change (a change of either
    // afterwards is not in the script yet).
    std::string lastLook_;
    std::optional<geo::ProjectionParams> projectionParams_;
    // The names and colours the script's lines give the palette at the last recorded change.
    map::DocPalette scriptPalette_;

    std::vector<common::ScriptWord> NewMapWords() const;
    // The --projection … words of the map's projection (none without one or its parameters).
    std::vector<common::ScriptWord> ProjectionWords() const;
    std::string Look() const;
    long long CurrentAction() const;
    // The palette and projection as they stand are what the script has made.
    void NoteLook();
};

}  // namespace orva::mapwin
