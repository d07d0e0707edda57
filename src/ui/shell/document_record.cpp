/*
 * Holds the state of one open document: its change count, name and the file stamp used to notice
 * outside changes. Both ways of changing the count end in AddChangeCount, which tells the manager
 * only when the value moved.
 */
#include "ui/shell/document_record.h"

#include <QFileInfo>
#include <algorithm>

#include "ui/shell/document_manager.h"

namespace orva::shell {

DocumentRecord::DocumentRecord(DocumentType& type, std::unique_ptr<DocumentContent> content)
    : type_(&type), content_(std::move(content)) {}

DocumentRecord::~DocumentRecord() = default;

int DocumentRecord::AddChangeCount(int delta) {
    // The count is 16-bit signed in the files' world; keep it in that range.
    long next = static_cast<long>(changeCount_) + delta;
    // At 2, a delta of -5 gives 0, not -3; at 32767 a further change leaves the count as it is and
    // notifies nobody.
    next = std::clamp(next, 0L, 32767L);
    bool moved = next != changeCount_;
    changeCount_ = static_cast<int>(next);
    if (moved) {
        if (DocumentManager* m = DocumentManager::instance()) m->ChangeCountChanged(this);
    }
    return changeCount_;
}

void DocumentRecord::setChangeCount(int count) {
    // Expressed as a delta to share the clamp and the notification: from 5, setting 0 adds -5.
    AddChangeCount(std::max(count, 0) - changeCount_);
}

void DocumentRecord::setPathAndTitle(const QString& path, const QString& title) {
    path_ = path;
    title_ = title.left(64);
}

void DocumentRecord::takeDiskStamp() {
    stamp_ = {};
    if (path_.isEmpty()) return;
    QFileInfo info(path_);
    if (!info.exists()) return;
    stamp_.known = true;
    stamp_.modified = info.lastModified();
    stamp_.size = info.size();
}

bool DocumentRecord::changedOnDisk() const {
    if (!stamp_.known || path_.isEmpty()) return false;
    QFileInfo info(path_);
    // A deleted file counts as unchanged, so saving writes it anew without a question.
    if (!info.exists()) return false;
    return info.lastModified() != stamp_.modified || info.size() != stamp_.size;
}

int GetChangeCount(const DocumentRecord* doc) {
    return doc != nullptr ? doc->changeCount() : -1;
}

int AddChangeCount(DocumentRecord* doc, int delta) {
    return doc != nullptr ? doc->AddChangeCount(delta) : -1;
}

}  // namespace orva::shell
