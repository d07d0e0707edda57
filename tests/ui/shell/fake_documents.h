#pragma once
// Document types for tests: they recognise files by a first line naming the type ("FAKEMAP",
// "FAKEDATA"), read anything as text when asked, log every request, and save by writing the
// first line back.

#include <QFile>
#include <QLabel>
#include <QStringList>

#include "ui/data/data_menus.h"  // the real kinds' menu tables (headers only, nothing linked)
#include "ui/map/map_menus.h"
#include "ui/shell/document_manager.h"
#include "ui/shell/document_type.h"
#include "ui/shell/document_window.h"

namespace orva::shell::testing {

struct FakeContent : DocumentContent {
    QString text;
};

class FakeWindow : public QLabel, public DocumentWindow {
public:
    FakeWindow(DocumentRecord& doc, int menu) : DocumentWindow(doc), menu_(menu) {}
    QWidget* widget() override { return this; }
    int menuId() const override { return menu_; }
    // Records the id before deciding, so declined commands show up in the list too. With handledId
    // at its default of 0, no nonzero id counts as handled.
    bool doCommand(int id) override {
        commands << id;
        return id == handledId;
    }
    bool commandState(int id, CommandState& state) override {
        // For any other id the caller's state is left untouched.
        if (id != handledId) return false;
        state.flags = CommandState::kEnabled | CommandState::kChecked;
        state.newTextId = replacementText;
        return true;
    }
    bool queryClose() override { return allowClose; }
    void documentChanged(int hint) override { hints << hint; }

    QList<int> commands;
    QList<int> hints;
    int handledId = 0;
    int replacementText = 0;
    bool allowClose = true;

private:
    int menu_;
};

class FakeType : public DocumentType {
public:
    // The log pointer is not owned and is used without a null check, so it must point to a list
    // that lives as long as the type receives calls.
    FakeType(int code, QString word, QStringList exts, DetectOrder order, bool text, QStringList* log)
        : code_(code), word_(std::move(word)), exts_(std::move(exts)), order_(order), text_(text), log_(log) {}

    int code() const override { return code_; }
    QString untitledWord() const override { return word_; }
    QString windowClassName() const override { return word_ + "Window"; }
    QStringList extensions() const override { return exts_; }
    DetectOrder detectOrder() const override { return order_; }

    // The log entry comes before the file is touched, so a refused file leaves a trace as well.
    // For the word "Map" the first line must be exactly FAKEMAP once trimmed.
    bool open(OpenRequest& request) override {
        *log_ << word_ + ":open";
        QFile f(request.path);
        if (!f.open(QIODevice::ReadOnly)) return false;
        QString first = QString::fromUtf8(f.readLine()).trimmed();
        // Content and format index are set only after this check, so a refused request stays as it
        // came.
        if (first != "FAKE" + word_.toUpper()) return false;
        auto c = std::make_unique<FakeContent>();
        c->text = first;
        request.content = std::move(c);
        // 1 means recognised by the first line and 2, in openAsText, read as text, so a test can
        // tell which path was taken.
        request.formatIndex = 1;
        return true;
    }
    bool opensText() const override { return text_; }
    // Never reads the file: the content's text stays empty, even for a path that does not exist.
    bool openAsText(OpenRequest& request) override {
        *log_ << word_ + ":text";
        request.content = std::make_unique<FakeContent>();
        request.formatIndex = 2;
        return true;
    }
    std::unique_ptr<DocumentContent> newDocument(QWidget*) override {
        return std::make_unique<FakeContent>();
    }
    DocumentWindow* createWindow(DocumentRecord& doc, QWidget* parent) override {
        if (failWindows) return nullptr;
        auto* w = new FakeWindow(doc, menuId());
        // A non-null parent owns the window from here on and deletes it.
        w->setParent(parent);
        return w;
    }
    int saveTitleId() const override { return code_ == kDocTypeMap ? 20530 : 20532; }
    int saveFilterId() const override { return code_ == kDocTypeMap ? 20531 : 20533; }
    SaveResult save(DocumentRecord&, const SaveRequest& request) override {
        *log_ << word_ + ":save:" + QString::number(request.formatIndex);
        // Fails with a message and leaves the file alone, whereas an unwritable path below fails
        // with an empty message.
        if (failSave) return {false, "disk full"};
        QFile f(request.path);
        if (!f.open(QIODevice::WriteOnly)) return {false, {}};
        // "Data" gives FAKEDATA and a newline, which open() accepts again because it trims the
        // line.
        f.write(("FAKE" + word_.toUpper() + "\n").toUtf8());
        return {true, {}};
    }
    void release(DocumentRecord& doc) override { *log_ << word_ + ":release:" + doc.title(); }
    void saveSettings() override { *log_ << word_ + ":saveSettings"; }
    // The menus of the real kinds, as the shell receives them.
    int menuId() const override { return code_ == kDocTypeMap ? mapwin::kMapMenu : data::ui::kDataMenu; }
    std::span<const res::MenuEntry> menu() const override {
        if (code_ == kDocTypeMap) return mapwin::kMapMenuEntries;
        return data::ui::kDataMenuEntries;
    }
    std::span<const res::AccelEntry> accelerators() const override {
        if (code_ == kDocTypeMap) return mapwin::kMapAccelEntries;
        return {};
    }

    bool failWindows = false;
    bool failSave = false;

private:
    int code_;
    QString word_;
    QStringList exts_;
    DetectOrder order_;
    bool text_;
    QStringList* log_;
};

// Registers the two fake types the way the program registers the real ones.
inline void RegisterFakeTypes(DocumentManager& m, QStringList* log, FakeType** map = nullptr,
                              FakeType** data = nullptr) {
    auto d = std::make_unique<FakeType>(kDocTypeData, "Data", QStringList{"MFD"}, DetectOrder{1, 2},
                                        true, log);
    auto mp = std::make_unique<FakeType>(kDocTypeMap, "Map", QStringList{"O3M", "IMG", "BMP", "DIB"},
                                         DetectOrder{2, 1}, false, log);
    // The raw pointers are taken before the moves below empty the unique_ptrs. They stay usable
    // only while the manager keeps the types.
    if (map != nullptr) *map = mp.get();
    if (data != nullptr) *data = d.get();
    m.registerType(std::move(d));
    m.registerType(std::move(mp));
}

}  // namespace orva::shell::testing
