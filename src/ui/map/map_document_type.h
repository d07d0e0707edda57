#pragma once
// The map document type of the document manager: recognises and opens O3M, IMG and BMP/DIB
// files by content, makes new maps through the New Map dialog, saves as O3M, BMP, a
// georeferenced GeoTIFF or PNG (BMP and PNG with a world file and .prj beside them), and lets go
// of the drawing target when a map closes. Also the home of the commands that need no map
// window (New Map).

#include <memory>

#include "ui/shell/document_type.h"

namespace orva::shell {
class DocumentManager;
}

namespace orva::mapwin {

class MapWorkspace;

class MapDocumentType : public shell::DocumentType {
public:
    MapDocumentType();
    ~MapDocumentType() override;

    int code() const override { return shell::kDocTypeMap; }
    QString untitledWord() const override { return "Map"; }
    QString windowClassName() const override { return "ORVAMapFrame"; }
    QStringList extensions() const override { return {"O3M", "IMG", "BMP", "DIB"}; }
    shell::DetectOrder detectOrder() const override { return {2, 1}; }

    bool open(shell::OpenRequest& request) override;
    shell::DocumentWindow* createWindow(shell::DocumentRecord& doc, QWidget* parent) override;
    int saveTitleId() const override { return 20530; }
    // The map file formats, GeoTIFF (the map with its colours, names and georeference) and PNG
    // (the colours shown).
    int saveFilterId() const override { return 20534; }
    int menuId() const override;
    std::span<const res::MenuEntry> menu() const override;
    std::span<const res::AccelEntry> accelerators() const override;
    shell::SaveResult save(shell::DocumentRecord& doc, const shell::SaveRequest& request) override;
    void release(shell::DocumentRecord& doc) override;

    bool doCommand(int id) override;
    bool commandState(int id, shell::CommandState& state) override;

    // What the map windows of this program share.
    MapWorkspace& Workspace() const { return *workspace_; }

private:
    std::unique_ptr<MapWorkspace> workspace_;
};

// Registers the map type and the tool bar controls of the map tools; answers what its windows
// share (none when the manager already has a map type of another kind).
MapWorkspace* RegisterMapDocuments(shell::DocumentManager& manager);
// The map windows' workspace of a manager (none when the map type is not registered).
MapWorkspace* MapWorkspaceOf(const shell::DocumentManager& manager);

// Files this large are read on a worker thread under the progress dialog.
constexpr qint64 kProgressReadBytes = 8 * 1024 * 1024;

// The Save As choices of GeoTIFF and PNG (after O3M and BMP).
constexpr int kFormatGeoTiff = 3;
constexpr int kFormatPng = 4;

}  // namespace orva::mapwin
