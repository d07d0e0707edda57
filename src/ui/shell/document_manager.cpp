/*
 * Keeps the documents open in an MDI area and runs their life from opening to last window. Opening
 * or creating one stores a record in records_, then createWindow enters its sub-window in
 * windows_; the lookups walk the area's stacking order through that map, so they find a document
 * only while it has a window. The close calls and the close box meet in closeSubWindow, which
 * releases the record after its last window is deleted. Saving runs through SaveDocumentTo, which
 * updates the record only after the type reports success. The dialogs make these calls block, and
 * a refusal travels back as false or null.
 */
#include "ui/shell/document_manager.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "resources/strings.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/window_placement.h"

namespace orva::shell {
namespace {

constexpr int kOpenTitle = 20528;
constexpr int kOpenFilter = 20529;
constexpr int kOpenCaption = 20610;   // "Open Document"
constexpr int kAppName = 20500;
constexpr int kReadOnlyReason = 732401;
constexpr int kCouldNotSave = 732801;
constexpr int kNotRecognised = 732802;
constexpr int kNoSuchFile = 732803;
// Must agree with the 64 characters that DocumentRecord::setPathAndTitle keeps. OpenDocumentFile
// looks for an open document by the shortened title, and a different length here would miss
// documents with long names.
constexpr int kMaxTitle = 64;

DocumentManager* g_instance = nullptr;

QString Text(int id) {
    return QString::fromUtf8(res::String(id));
}

// Compares the text of the paths only: "C:/a/../b.csv" equals "c:/B.csv", but two names that reach
// one file through a link count as different.
bool SamePath(const QString& a, const QString& b) {
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

// The "*.EXT" pattern of filter `index` (1-based) in a "text|patterns|" list, without "*.".
QString FilterExtension(const QString& filters, int index) {
    const QStringList parts = filters.split('|');
    // Texts and patterns alternate, so the pattern of filter n sits at 2n - 1. In
    // "CSV|*.csv;*.txt|All|*.*|", index 1 reads part 1 and gives "csv", the first pattern of its
    // group. Index 2 reads part 3, whose "*" is no usable extension, so the result is empty.
    int at = 2 * (index - 1) + 1;
    if (index < 1 || at >= parts.size()) return {};
    QString pattern = parts[at].section(';', 0, 0).trimmed();
    if (!pattern.startsWith("*.")) return {};
    QString ext = pattern.mid(2);
    return ext.contains('*') ? QString() : ext;
}

}  // namespace

DocumentManager::DocumentManager(QMdiArea* mdi, QWidget* frame)
    : QObject(frame), mdi_(mdi), frame_(frame) {
    g_instance = this;
    connect(mdi_, &QMdiArea::subWindowActivated, this, &DocumentManager::onSubWindowActivated);
}

DocumentManager::~DocumentManager() {
    // Lets close events through eventFilter untouched while the windows go. The signal is
    // disconnected as well, so deleting a window cannot call back into a manager that is half
    // taken down.
    closingQuietly_ = true;
    disconnect(mdi_, nullptr, this, nullptr);
    active_ = nullptr;
    // Windows first (they may look at their documents while going), then the documents.
    std::map<QMdiSubWindow*, DocumentWindow*> windows;
    // The map is emptied before the first delete, so a lookup made by a dying window finds no
    // entry instead of a sub-window already deleted.
    windows.swap(windows_);
    for (auto& [sub, window] : windows) delete sub;
    // Each type's release sees a record that still exists; the records themselves go in the
    // clear() that follows.
    for (auto& rec : records_) rec->documentType().release(*rec);
    records_.clear();
    // A manager made later may have taken over the global pointer, and that one must stay.
    if (g_instance == this) g_instance = nullptr;
}

DocumentManager* DocumentManager::instance() {
    return g_instance;
}

// The code is the key for lookup, detection and the untitled counters, so it has to be unique. It
// should not be 0 either, because DetectAndOpen answers 0 for "no type" and Documents reads 0 as
// "any type".
bool DocumentManager::registerType(std::unique_ptr<DocumentType> type) {
    if (!type || findType(type->code()) != nullptr) return false;
    untitled_.emplace(type->code(), 1u);
    types_.push_back(std::move(type));
    return true;
}

DocumentType* DocumentManager::findType(int code) const {
    for (const auto& t : types_) {
        if (t->code() == code) return t.get();
    }
    return nullptr;
}

std::vector<DocumentType*> DocumentManager::types() const {
    std::vector<DocumentType*> out;
    for (const auto& t : types_) out.push_back(t.get());
    return out;
}

unsigned DocumentManager::untitledCounter(int type) const {
    auto it = untitled_.find(type);
    return it != untitled_.end() ? it->second : 1u;
}

// --- Creation and opening ---

DocumentRecord* DocumentManager::NewDocument(int type, std::unique_ptr<DocumentContent> content) {
    DocumentType* t = findType(type);
    if (t == nullptr || !content) return nullptr;
    auto rec = std::make_unique<DocumentRecord>(*t, std::move(content));
    unsigned n = untitledCounter(type);
    rec->setPathAndTitle(QString(), QStringLiteral("<New %1 %2>").arg(t->untitledWord()).arg(n));
    DocumentRecord* doc = rec.get();
    // The record is stored before the window is made, because release() finds it in records_ if
    // createWindow fails.
    records_.push_back(std::move(rec));
    if (createWindow(doc) == nullptr) {
        release(doc);
        return nullptr;
    }
    // Counts up only once the window exists, so a failed attempt does not use up a number: after a
    // failure at 3, the next document is still number 3.
    untitled_[type] = n + 1;
    emit documentsChanged();
    return doc;
}

DocumentRecord* DocumentManager::NewDocumentOfType(int type) {
    DocumentType* t = findType(type);
    if (t == nullptr) return nullptr;
    std::unique_ptr<DocumentContent> content = t->newDocument(frame_);
    if (!content) return nullptr;
    return NewDocument(type, std::move(content));
}

DocumentRecord* DocumentManager::OpenDocumentDialog() {
    FileDialogRequest request;
    request.titleId = kOpenTitle;
    request.filterId = kOpenFilter;
    request.filterIndex = openFilterIndex_;
    request.readOnly = true;
    request.helpContext = 4354;
    std::optional<QString> path = OpenFileDialog(frame_, request);
    if (!path) return nullptr;
    // Remembered only after a file was chosen; a cancelled dialog leaves the earlier filter in
    // place.
    openFilterIndex_ = request.filterIndex;
    QString message;
    DocumentRecord* doc = OpenDocumentFile(*path, request.readOnly, &message);
    if (doc == nullptr && !message.isEmpty()) WarningBox(frame_, message);
    return doc;
}

DocumentRecord* DocumentManager::OpenDocumentFile(const QString& path, bool readOnly,
                                                  QString* message) {
    auto fail = [&](const QString& text) -> DocumentRecord* {
        if (message != nullptr) *message = text;
        return nullptr;
    };
    if (message != nullptr) message->clear();
    if (path.isEmpty()) return nullptr;
    QFileInfo info(path);
    if (!info.isFile()) return fail(Text(kNoSuchFile).replace("%s", path));
    const QString full = info.absoluteFilePath();
    const QString title = info.fileName().left(kMaxTitle);
    if (title.isEmpty()) return nullptr;

    // Documents are matched by file name, not by path. With a/x.csv open, opening b/x.csv brings
    // the first one to the front, shows the notice and opens nothing. The same path leads to the
    // revert question instead.
    if (DocumentRecord* open = FindDocumentByTitle(title)) {
        ActivateDocument(open);
        if (!SamePath(open->path(), full)) {
            MessageDialog(frame_, kMsgAlreadyOpen, kOpenCaption, title);
            return nullptr;
        }
        if (MessageDialog(frame_, kMsgRevert, kOpenCaption, title) != kIdOk) return nullptr;
        // Reverting discards the changes: no question about saving them.
        open->setChangeCount(0);
        // The record is released with its last window, so `open` must not be used after this call.
        DestroyDocumentWindows(open);
    }

    OpenRequest request;
    request.path = full;
    request.readOnly = readOnly;
    request.parent = frame_;
    // The request carries data both ways: the type that accepts the file fills in the content and
    // may change the read-only flag and the format index, which are copied to the record below.
    int code = DetectAndOpen(request);
    DocumentType* t = findType(code);
    // Tested before the messages, so that a cancel returns with `message` still empty and the
    // caller shows nothing.
    if (request.cancelled) return nullptr;
    if ((t == nullptr || !request.content) && !request.message.isEmpty()) return fail(request.message);
    if (t == nullptr || !request.content) {
        return fail(Text(kNotRecognised).replace("%s", QDir::toNativeSeparators(full)));
    }
    auto rec = std::make_unique<DocumentRecord>(*t, std::move(request.content));
    rec->setReadOnly(request.readOnly);
    rec->setFormatIndex(request.formatIndex);
    rec->setPathAndTitle(full, title);
    // Has to follow setPathAndTitle, since the stamp is taken from the record's own path.
    rec->takeDiskStamp();
    DocumentRecord* doc = rec.get();
    records_.push_back(std::move(rec));
    if (createWindow(doc) == nullptr) {
        release(doc);
        return nullptr;
    }
    emit documentsChanged();
    return doc;
}

// Asks the types in three rounds: those that list the file's extension, then the remaining ones by
// content rank, then those that open plain text. For "a.b.csv" the extension is "CSV". The first
// type that returns content wins. A cancel ends the search in each round, a claim without content
// in the first two, so no later type is tried on that file.
int DocumentManager::DetectAndOpen(OpenRequest& request) {
    const QString name = QFileInfo(request.path).fileName();
    const int dot = name.lastIndexOf('.');
    const QString ext = dot >= 0 ? name.mid(dot + 1).toUpper() : QString();

    std::vector<DocumentType*> order = types();
    std::vector<DocumentType*> asked;
    auto ask = [&](DocumentType* t, bool asText) {
        // Clears what a type that declined may have left, so that the next one starts without
        // foreign content or format index.
        request.content.reset();
        request.formatIndex = 0;
        bool ok = asText ? t->openAsText(request) : t->open(request);
        if (ok && request.content) return true;
        if (request.cancelled || request.claimed) return false;
        request.content.reset();
        return false;
    };
    auto byExtension = order;
    // The sort is stable, so types of equal rank keep their registration order.
    std::stable_sort(byExtension.begin(), byExtension.end(), [](DocumentType* a, DocumentType* b) {
        return a->detectOrder().extensionRank < b->detectOrder().extensionRank;
    });
    auto byContent = order;
    std::stable_sort(byContent.begin(), byContent.end(), [](DocumentType* a, DocumentType* b) {
        return a->detectOrder().contentRank < b->detectOrder().contentRank;
    });
    if (!ext.isEmpty()) {
        for (DocumentType* t : byExtension) {
            if (!t->extensions().contains(ext, Qt::CaseInsensitive)) continue;
            asked.push_back(t);
            if (ask(t, false)) return t->code();
            if (request.cancelled || request.claimed) return 0;
        }
    }
    for (DocumentType* t : byContent) {
        // A type that declined in the extension round would only see the same request again. It
        // can still get the file in the text round, which calls openAsText instead.
        if (std::find(asked.begin(), asked.end(), t) != asked.end()) continue;
        if (ask(t, false)) return t->code();
        if (request.cancelled || request.claimed) return 0;
    }
    for (DocumentType* t : byContent) {
        if (t->opensText() && ask(t, true)) return t->code();
        if (request.cancelled) return 0;
    }
    return 0;
}

// --- Lookup ---

QMdiSubWindow* DocumentManager::subWindowOf(const DocumentWindow* window) const {
    for (const auto& [sub, w] : windows_) {
        if (w == window) return sub;
    }
    return nullptr;
}

DocumentWindow* DocumentManager::documentWindowOf(QMdiSubWindow* sub) const {
    auto it = windows_.find(sub);
    return it != windows_.end() ? it->second : nullptr;
}

DocumentWindow* DocumentManager::ActiveDocumentWindow() const {
    // The current sub-window stays current while a dialog of the program is active.
    return documentWindowOf(mdi_->currentSubWindow());
}

DocumentRecord* DocumentManager::ActiveDocument() const {
    DocumentWindow* w = ActiveDocumentWindow();
    return w != nullptr ? &w->document() : nullptr;
}

std::vector<DocumentWindow*> DocumentManager::AllDocumentWindows() const {
    std::vector<DocumentWindow*> out;
    QList<QMdiSubWindow*> subs = mdi_->subWindowList(QMdiArea::StackingOrder);
    // Qt lists the stacking order with the topmost window last, so it is walked backwards.
    // Sub-windows that are not in windows_ are left out.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (DocumentWindow* w = documentWindowOf(*it)) out.push_back(w);
    }
    return out;
}

std::vector<DocumentWindow*> DocumentManager::DocumentWindows(const DocumentRecord* doc) const {
    std::vector<DocumentWindow*> out;
    for (DocumentWindow* w : AllDocumentWindows()) {
        if (&w->document() == doc) out.push_back(w);
    }
    return out;
}

std::vector<DocumentRecord*> DocumentManager::Documents(int type) const {
    std::vector<DocumentRecord*> out;
    for (DocumentWindow* w : AllDocumentWindows()) {
        DocumentRecord* doc = &w->document();
        if (type != 0 && doc->type() != type) continue;
        // Keeps the first sighting only, which places a document by its topmost window even when
        // it has several.
        if (std::find(out.begin(), out.end(), doc) == out.end()) out.push_back(doc);
    }
    return out;
}

DocumentRecord* DocumentManager::FindDocumentByTitle(const QString& title) const {
    if (title.isEmpty()) return nullptr;
    for (DocumentRecord* doc : Documents()) {
        if (doc->title() == title) return doc;
    }
    return nullptr;
}

void DocumentManager::ActivateDocument(DocumentRecord* doc) {
    std::vector<DocumentWindow*> ws = DocumentWindows(doc);
    if (ws.empty()) return;
    if (QMdiSubWindow* sub = subWindowOf(ws.front())) mdi_->setActiveSubWindow(sub);
}

void DocumentManager::NotifyDocumentWindows(DocumentRecord* doc, int hint) {
    for (DocumentWindow* w : DocumentWindows(doc)) w->documentChanged(hint);
}

void DocumentManager::ChangeCountChanged(DocumentRecord* doc) {
    // Captions show the title only; windows that show the state themselves hear of it.
    (void)doc;
}

// --- Windows ---

DocumentWindow* DocumentManager::createWindow(DocumentRecord* doc) {
    // Everything that can fail comes first: when the type returns no window, nothing has been
    // added to the area or the map, and the caller only has to release a new record.
    DocumentWindow* window = doc->documentType().createWindow(*doc, nullptr);
    if (window == nullptr) return nullptr;
    QWidget* widget = window->widget();
    QMdiSubWindow* previous = mdi_->currentSubWindow();
    // Read before the new sub-window joins the area, because afterwards the current one may be the
    // new one.
    const bool maximised = previous != nullptr && previous->isMaximized();
    if (maximised) mdi_->setUpdatesEnabled(false);
    auto* sub = new QMdiSubWindow;
    sub->setObjectName(doc->documentType().windowClassName());
    sub->setWidget(widget);
    // closeSubWindow deletes the sub-window itself. If Qt deleted it on close as well, the map
    // entry and the record would be left behind.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!frame_->windowIcon().isNull()) sub->setWindowIcon(frame_->windowIcon());
    // Registered before it is added and shown, because activation reports the sub-window to
    // onSubWindowActivated, which looks it up here.
    windows_[sub] = window;
    sub->installEventFilter(this);
    mdi_->addSubWindow(sub);
    if (maximised) {
        sub->showMaximized();
        mdi_->setUpdatesEnabled(true);
    } else {
        // Not where it overlaps least (a sliver in a corner once a big window is open):
        // cascaded from the window in use.
        CascadeNewWindow(*mdi_, previous, *sub);
        sub->show();
    }
    mdi_->setActiveSubWindow(sub);
    // A window the user just opened is in front and takes the keys, also when a dialog (the
    // text format, New Map, the Open dialog) had the focus until now.
    sub->raise();
    if (frame_->isVisible()) {
        frame_->raise();
        frame_->activateWindow();
    }
    widget->setFocus(Qt::OtherFocusReason);
    // A second window changes the caption of the first too, from "x.csv" to "x.csv:1", so all
    // windows of the document are renamed.
    retitle(doc);
    return window;
}

DocumentWindow* DocumentManager::OpenDocumentWindow(DocumentRecord* doc) {
    if (doc == nullptr) return nullptr;
    DocumentWindow* w = createWindow(doc);
    if (w != nullptr) emit documentsChanged();
    return w;
}

void DocumentManager::retitle(DocumentRecord* doc) {
    std::vector<DocumentWindow*> ws = DocumentWindows(doc);
    const unsigned n = static_cast<unsigned>(ws.size());
    for (unsigned i = 0; i < n; ++i) {
        QMdiSubWindow* sub = subWindowOf(ws[i]);
        if (sub == nullptr) continue;
        // The topmost window gets the highest number: with three windows, i = 0 gives "x.csv:3"
        // and i = 2 gives "x.csv:1". The numbers follow the stacking order at the time of this
        // call, and a single window carries no number.
        sub->setWindowTitle(n == 1 ? doc->title() : QStringLiteral("%1:%2").arg(doc->title()).arg(n - i));
    }
}

bool DocumentManager::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && !closingQuietly_) {
        auto* sub = qobject_cast<QMdiSubWindow*>(watched);
        if (sub != nullptr && windows_.count(sub) != 0) {
            // The close box of a document window: decided (and the window destroyed) after
            // this event, never inside the window's own close handling.
            event->ignore();
            // The sub-window may be gone by the time the timer fires, for instance when its
            // document was closed meanwhile; the guard is then null and nothing happens.
            QPointer<QMdiSubWindow> guard(sub);
            QTimer::singleShot(0, this, [this, guard] {
                if (guard) closeSubWindow(guard, true);
            });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool DocumentManager::closeSubWindow(QMdiSubWindow* sub, bool ask) {
    DocumentWindow* window = documentWindowOf(sub);
    if (window == nullptr) return false;
    DocumentRecord* doc = &window->document();
    if (ask) {
        if (!window->queryClose()) return false;
        // Only the last window puts unsaved changes at stake; closing one of several asks nothing
        // beyond the window's own queryClose.
        if (DocumentWindows(doc).size() == 1 && !QuerySaveChanges(doc)) return false;
    }
    // Taken out of the map first, so that activation signals raised by the delete, and the count
    // of remaining windows below, no longer see it. The window object is still alive for its
    // activated(false) call.
    windows_.erase(sub);
    if (active_ == window) {
        active_ = nullptr;
        window->activated(false);
    }
    closingQuietly_ = true;
    delete sub;
    closingQuietly_ = false;
    // The record outlives its windows: it is released only after the sub-window has been deleted.
    // Otherwise the remaining windows are renumbered.
    if (DocumentWindows(doc).empty()) {
        release(doc);
    } else {
        retitle(doc);
    }
    emit documentsChanged();
    if (mdi_->subWindowList().isEmpty()) emit activeWindowChanged(nullptr);
    return true;
}

bool DocumentManager::CloseDocumentWindow(DocumentWindow* window) {
    QMdiSubWindow* sub = subWindowOf(window);
    return sub != nullptr && closeSubWindow(sub, true);
}

bool DocumentManager::CloseDocument(DocumentRecord* doc) {
    if (doc == nullptr) return false;
    // All windows are asked, and the changes settled, before the first one is destroyed, so a
    // refusal leaves the document with every window in place.
    for (DocumentWindow* w : DocumentWindows(doc)) {
        if (!w->queryClose()) return false;
    }
    if (!QuerySaveChanges(doc)) return false;
    DestroyDocumentWindows(doc);
    return true;
}

void DocumentManager::DestroyDocumentWindows(DocumentRecord* filter) {
    // Works on a copied list, since each close alters windows_. A window that vanished in the
    // meantime is no longer found by subWindowOf and is skipped.
    std::vector<DocumentWindow*> ws = filter != nullptr ? DocumentWindows(filter) : AllDocumentWindows();
    for (DocumentWindow* w : ws) {
        QMdiSubWindow* sub = subWindowOf(w);
        if (sub != nullptr) closeSubWindow(sub, false);
    }
}

void DocumentManager::release(DocumentRecord* doc) {
    auto it = std::find_if(records_.begin(), records_.end(),
                           [doc](const auto& r) { return r.get() == doc; });
    if (it == records_.end()) return;
    // The record leaves the list but lives until the end of this function, so the type's release
    // still gets a valid one. A document that is not in the list is ignored above.
    std::unique_ptr<DocumentRecord> rec = std::move(*it);
    records_.erase(it);
    rec->documentType().release(*rec);
}

void DocumentManager::onSubWindowActivated(QMdiSubWindow* sub) {
    DocumentWindow* now = documentWindowOf(sub);
    // A dialog taking the activation leaves the current window current.
    if (now == nullptr && !mdi_->subWindowList().isEmpty() && mdi_->currentSubWindow() != nullptr)
        return;
    if (now == active_) return;
    DocumentWindow* before = active_;
    // Set before the callbacks, so a nested activation compares with the new state. The previous
    // window is told only if it is still registered.
    active_ = now;
    if (before != nullptr && subWindowOf(before) != nullptr) before->activated(false);
    if (now != nullptr) now->activated(true);
    emit activeWindowChanged(now);
}

// --- Saving ---

bool DocumentManager::SaveDocument(DocumentRecord* doc) {
    if (doc == nullptr) return false;
    DocumentType& t = doc->documentType();
    if (t.saveFilterId() == 0) return false;
    if (doc->path().isEmpty() || doc->readOnly() || doc->formatIndex() < 1) {
        return SaveDocumentAs(doc);
    }
    return SaveDocumentTo(doc, doc->path(), doc->formatIndex());
}

bool DocumentManager::SaveDocumentAs(DocumentRecord* doc) {
    if (doc == nullptr) return false;
    DocumentType& t = doc->documentType();
    if (t.saveFilterId() == 0) return false;
    FileDialogRequest request;
    request.titleId = t.saveTitleId();
    request.filterId = t.saveFilterId();
    // A document that came from no file has format index 0, while filters count from 1, so the
    // dialog then starts on the first filter.
    request.filterIndex = std::max(doc->formatIndex(), 1);
    request.initialName = doc->path().isEmpty() ? QString() : doc->path();
    request.helpContext = 4356;
    std::optional<QString> chosen = SaveFileDialog(frame_, request);
    if (!chosen || chosen->isEmpty()) return false;
    QString path = QFileInfo(*chosen).absoluteFilePath();
    // The extension typed decides the format when the document writes it ("x.mfd" with the CSV
    // filter is an MFD file); only a name without one of its extensions takes the filter's.
    const QString filters = Text(request.filterId);
    if (const int typed = FilterForName(filters, path); typed > 0) {
        request.filterIndex = typed;
    } else if (QFileInfo(path).suffix().isEmpty()) {
        QString ext = FilterExtension(filters, request.filterIndex);
        // With a "*.csv" filter, "report" becomes "report.csv". A name with an unknown suffix,
        // such as "report.old", stays as typed and is written in the chosen filter's format.
        if (!ext.isEmpty()) path += '.' + ext;
    }
    // Computed after the extension was added, so the replace question concerns the name that is
    // really written. The document's own file skips that question; SaveDocumentTo checks it for
    // changes on disk instead.
    const bool ownFile = !doc->path().isEmpty() && SamePath(path, doc->path());
    if (QFileInfo::exists(path) && !ownFile) {
        if (MessageDialog(frame_, kMsgReplace, kAppName, QFileInfo(path).fileName()) != kIdOk)
            return false;
    }
    return SaveDocumentTo(doc, path, request.filterIndex);
}

bool DocumentManager::SaveDocumentTo(DocumentRecord* doc, const QString& target, int formatIndex) {
    if (doc == nullptr || target.isEmpty()) return false;
    const QString path = QFileInfo(target).absoluteFilePath();
    const bool ownFile = !doc->path().isEmpty() && SamePath(path, doc->path());
    // Read-only protects the document's own file, not its content: saving under another path is
    // allowed, and the flag is cleared below once that succeeds.
    if (ownFile && doc->readOnly()) {
        MessageDialog(frame_, kMsgCannotSave, kAppName, QDir::toNativeSeparators(path));
        return false;
    }
    if (ownFile && doc->changedOnDisk()) {
        if (MessageDialog(frame_, kMsgChangedOnDisk, kAppName, doc->title()) != kIdOk) return false;
    }
    SaveRequest request;
    request.path = path;
    request.formatIndex = formatIndex;
    request.parent = frame_;
    SaveResult result = doc->documentType().save(*doc, request);
    // A cancel inside the type's save ends silently, while other failures show a message. In both
    // cases the record keeps its path, format and change count.
    if (!result.ok && result.cancelled) return false;
    if (!result.ok) {
        QString text = result.message;
        if (text.isEmpty()) text = Text(kCouldNotSave).replace("%s", QDir::toNativeSeparators(path));
        WarningBox(frame_, text);
        return false;
    }
    // The path comes before takeDiskStamp, which reads it. The fresh stamp keeps this very write
    // from looking like someone else's change at the next save.
    doc->setPathAndTitle(path, QFileInfo(path).fileName());
    doc->setFormatIndex(formatIndex);
    doc->setReadOnly(false);
    doc->setChangeCount(0);
    doc->takeDiskStamp();
    retitle(doc);
    emit documentsChanged();
    return true;
}

bool DocumentManager::QuerySaveChanges(DocumentRecord* doc) {
    if (doc == nullptr || doc->changeCount() == 0) return true;
    // Brings the document to the front so that the user sees what the question is about.
    ActivateDocument(doc);
    switch (MessageDialog(frame_, kMsgSaveChanges, kAppName, doc->title())) {
        case kIdYes:
            return SaveDocument(doc);
        case kIdNo:
            return true;
        // Any answer but Yes or No, including a dismissed dialog, counts as Cancel.
        default:
            return false;
    }
}

// Only asks and closes nothing. A document saved on Yes stays saved if a later one is cancelled,
// and one answered with No keeps its change count, so it is asked about again next time.
bool DocumentManager::QueryCloseAll() {
    for (DocumentWindow* w : AllDocumentWindows()) {
        if (!w->queryClose()) return false;
    }
    for (DocumentRecord* doc : Documents()) {
        if (!QuerySaveChanges(doc)) return false;
    }
    return true;
}

}  // namespace orva::shell
