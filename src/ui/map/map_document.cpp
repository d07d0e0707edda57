#include "ui/map/map_document.h"

#include "map/canvas.h"
#include "map/map_file.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_record.h"

namespace orva::mapwin {

MapDocument::MapDocument(std::unique_ptr<map::MapImage> image, QObject* parent)
    : QObject(parent), image_(std::move(image)) {}

MapDocument::~MapDocument() {
    if (canvas_ && canvas_->Target() == this) canvas_->ReleaseTarget();
}

void MapDocument::ReplaceImage(std::unique_ptr<map::MapImage> image) {
    if (!image) return;
    const bool wasTarget = canvas_ && canvas_->Target() == this;
    if (wasTarget) canvas_->ReleaseTarget();
    image_ = std::move(image);
    if (wasTarget) canvas_->SetTarget(this);
    emit imageChanged(QRect());
}

void MapDocument::ImageChanged(const QRect& area) {
    emit imageChanged(area);
}

void MapDocument::MarkModified() {
    ++changes_;
    if (record_) {
        record_->AddChangeCount(1);
        if (auto* docs = shell::DocumentManager::instance()) docs->ChangeCountChanged(record_);
    }
    emit modifiedChanged(ChangeCount());
}

int MapDocument::ChangeCount() const {
    return record_ ? record_->changeCount() : changes_;
}

void MapDocument::ClearChanges() {
    changes_ = 0;
    emit modifiedChanged(ChangeCount());
}

void MapDocument::SetPath(const std::string& path, int kind) {
    path_ = path;
    kind_ = kind;
}

bool MapDocument::SaveAs(const std::string& path, int kind) {
    if (canvas_ && canvas_->Target() == this) {
        // What is on the screen is what gets saved: a floating selection stays dropped.
        canvas_->PrepareDirectAccess();
    }
    if (!map::MapFile_Write(*image_, path, kind)) return false;
    SetPath(path, kind);
    ClearChanges();
    return true;
}

void MapDocument::MakeTarget() {
    if (canvas_) canvas_->SetTarget(this);
}

void MapDocument::AddWindow(MapWindow* window) {
    windows_.push_back(window);
}

void MapDocument::RemoveWindow(MapWindow* window) {
    std::erase(windows_, window);
}

}  // namespace orva::mapwin
