#pragma once
// One open document: its kind, its type's object, its name, path and state. Created and
// released by the DocumentManager; every window of the document points to it.

#include <QDateTime>
#include <QString>
#include <memory>

#include "ui/shell/document_type.h"

namespace orva::shell {

class DocumentRecord {
public:
    DocumentRecord(DocumentType& type, std::unique_ptr<DocumentContent> content);
    ~DocumentRecord();
    DocumentRecord(const DocumentRecord&) = delete;
    DocumentRecord& operator=(const DocumentRecord&) = delete;

    int type() const { return type_->code(); }
    DocumentType& documentType() const { return *type_; }
    // The type's own object; none only while a revert replaces it.
    DocumentContent* content() const { return content_.get(); }
    template <class T>
    T* contentAs() const {
        return dynamic_cast<T*>(content_.get());
    }

    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // 1-based index into the type's save-as filter list; 0 when the document came from no file.
    int formatIndex() const { return formatIndex_; }
    void setFormatIndex(int index) { formatIndex_ = index; }

    // Unsaved changes: the count goes up with each change the type counts and never below 0.
    int changeCount() const { return changeCount_; }
    // Adds delta (which may be negative), clamps at 0 and answers the new count. Windows are
    // told through DocumentManager (their captions show the changed state).
    int AddChangeCount(int delta);
    void setChangeCount(int count);

    // Full path; empty for an untitled document.
    const QString& path() const { return path_; }
    // The file title of the path, or "<New %s %u>" for an untitled document.
    const QString& title() const { return title_; }
    void setPathAndTitle(const QString& path, const QString& title);

    // The file as it was when the document was read or last written, so that Save can ask
    // before overwriting a file someone else changed since.
    struct DiskStamp {
        bool known = false;
        QDateTime modified;
        qint64 size = -1;
    };
    const DiskStamp& diskStamp() const { return stamp_; }
    // Records the current state of path() on disk (nothing known for an untitled document).
    void takeDiskStamp();
    // Whether path() on disk differs from the recorded stamp (false when nothing is recorded).
    bool changedOnDisk() const;

private:
    friend class DocumentManager;
    DocumentType* type_;
    std::unique_ptr<DocumentContent> content_;
    bool readOnly_ = false;
    int formatIndex_ = 0;
    int changeCount_ = 0;
    QString path_;
    QString title_;
    DiskStamp stamp_;
};

// The accessor forms: -1 for no record.
int GetChangeCount(const DocumentRecord* doc);
int AddChangeCount(DocumentRecord* doc, int delta);

}  // namespace orva::shell
