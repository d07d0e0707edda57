/*
 * Holds one map image with its path, change count and windows, and keeps a log of script lines
 * that can make the map again. BeginChange has to run before the image is altered: it logs a
 * pending new-map line, or the palette edits made since the last line. RecordChange or RecordPaint
 * then logs the change itself. lastLook_ and scriptPalette_ hold the state the log already
 * accounts for, and later calls compare the image with them. Drawing lines carry the canvas's
 * action serial, which ties them to undo. ExportCommands writes the standing lines as a batch
 * script.
 */
#include "ui/map/map_document.h"

#include <algorithm>
#include <cstdio>

#include "common/shell_script.h"
#include "exchange/exchange_paths.h"
#include "map/canvas.h"
#include "map/map_file.h"
#include "projection/projection_choice.h"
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
    // The canvas lets go before the old image is destroyed, and takes the new one once it is in
    // place.
    if (wasTarget) canvas_->ReleaseTarget();
    image_ = std::move(image);
    if (wasTarget) canvas_->SetTarget(this);
    // The map is its file again: the script starts from that file.
    if (!path_.empty()) StartFromFile(path_, kind_);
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
    // Edits not yet logged go into the script ahead of the save line. A failed write then leaves
    // the path and change count as they were.
    BeginChange();
    if (!map::MapFile_Write(*image_, path, kind)) return false;
    if (kind == map::kMapFileO3m)
        RecordChange("File > Save As " + path,
                     {{common::ScriptWord::kDocument, {}}, {common::ScriptWord::kOutput, path}},
                     common::RecordedChange::Runs::kCopy);
    else
        RecordExport(path, kind);
    SetPath(path, kind);
    ClearChanges();
    return true;
}

// --- The changes orva-batch can make again ---

void MapDocument::StartAsNewMap() {
    log_.Clear();
    // The new-map line waits for the first BeginChange, so colours and a projection set before
    // that go into this one line.
    newMapPending_ = true;
}

void MapDocument::StartFromFile(const std::string& path, int kind) {
    log_.Clear();
    newMapPending_ = false;
    // The palette and projection as loaded become the baseline, so only later edits count as
    // changes.
    NoteLook();
    if (kind == map::kMapFileO3m)
        log_.Record({common::RecordedChange::Runs::kCopy, "File > Open " + path,
                     {{common::ScriptWord::kInput, path}, {common::ScriptWord::kDocument, {}}},
                     {},
                     -1},
                    -1);
    else if (kind == map::kMapFileBmp || kind == map::kMapFileImg)
        // convert reads the map as the window did and makes the working O3M of it.
        log_.Record({common::RecordedChange::Runs::kBatch, "File > Open " + path,
                     {{common::ScriptWord::kText, "convert"}, {common::ScriptWord::kInput, path},
                      {common::ScriptWord::kDocument, {}}},
                     {},
                     -1},
                    -1);
    else
        NoteUnscripted("File > Open " + path + " (only O3M maps are opened in the script yet)");
}

long long MapDocument::CurrentAction() const {
    // The serial of a canvas working on another document must not be tied to this log, so -1
    // stands for no action.
    return canvas_ && canvas_->Target() == this ? canvas_->ActionSerial() : -1;
}

std::string MapDocument::Look() const {
    // The palette is followed entry by entry (scriptPalette_).
    std::string look = std::to_string(image_->Width()) + "x" + std::to_string(image_->Height());
    if (const geo::MapProjection* p = image_->GetProjection())
        look.append(reinterpret_cast<const char*>(p->Bytes().data()), p->Bytes().size());
    return look;
}

std::vector<common::ScriptWord> MapDocument::NewMapWords() const {
    using W = common::ScriptWord;
    std::vector<W> words{{W::kText, "new-map"},
                         {W::kDocument, {}},
                         {W::kText, "--width"},
                         {W::kText, std::to_string(image_->Width())},
                         {W::kText, "--height"},
                         {W::kText, std::to_string(image_->Height())}};
    // new-map gives its colours the places 0, 1, 2…: a palette with a gap cannot be made so.
    const map::DocPalette& palette = image_->Palette();
    // With names at 0, 1 and 3, entry 2 sets gap and entry 3 returns no words. Unnamed entries
    // after the last name do no harm.
    bool gap = false;
    for (int i = 0; i < map::kPaletteSize; ++i) {
        const std::string* name = palette.GetName(i);
        if (!name) {
            gap = true;
            continue;
        }
        if (gap) return {};
        const uint32_t rgb = palette.GetColour(i);
        words.push_back({W::kText, "--colour"});
        // Red is the low byte: a colour named Road with the value 0x0000FF becomes "Road,255,0,0".
        words.push_back({W::kText, *name + "," + std::to_string(rgb & 0xFF) + "," +
                                       std::to_string((rgb >> 8) & 0xFF) + "," +
                                       std::to_string((rgb >> 16) & 0xFF)});
    }
    if (image_->GetProjection()) {
        const std::vector<W> projection = ProjectionWords();
        if (projection.empty()) return {};
        words.insert(words.end(), projection.begin(), projection.end());
    }
    return words;
}

std::vector<common::ScriptWord> MapDocument::ProjectionWords() const {
    using W = common::ScriptWord;
    const geo::MapProjection* p = image_->GetProjection();
    // The image gives only the projection's name; the numbers come from the last NoteProjection.
    // Without both there is nothing to write, and NewMapWords gives up its line too.
    if (!p || !projectionParams_) return {};
    const geo::ProjectionParams& q = *projectionParams_;
    std::vector<W> words;
    for (const auto& [option, value] :
         {std::pair{"--projection", std::string(geo::ProjectionChoiceName(*p))},
          {"--cm", common::ScriptNumber(q.centralMeridian)},
          {"--top", common::ScriptNumber(q.top)},
          {"--bottom", common::ScriptNumber(q.bottom)},
          {"--true", common::ScriptNumber(q.trueLat)},
          {"--true2", common::ScriptNumber(q.trueLat2)}}) {
        words.push_back({W::kText, option});
        words.push_back({W::kText, value});
    }
    return words;
}

void MapDocument::BeforeProjection() {
    // This must run while the old projection still stands, or BeginChange would note the new one
    // as an unexplained change. A pending new map is left alone, since its line is to include the
    // projection.
    if (!newMapPending_) BeginChange();
}

void MapDocument::NoteProjection(const geo::ProjectionParams& params) {
    // Kept before anything else, because ProjectionWords reads it, both below and later for a
    // new-map line.
    projectionParams_ = params;
    // A new map not yet in the script takes its projection in its new-map line.
    if (newMapPending_) return;
    using W = common::ScriptWord;
    std::vector<W> words = ProjectionWords();
    if (words.empty()) {
        NoteUnscripted("Plot > Set Map Projection: not in the script yet");
        lastLook_ = Look();
        return;
    }
    words.insert(words.begin(), {{W::kText, "set-projection"}, {W::kDocument, {}}, {W::kDocument, {}}});
    // Nothing undoes a projection: the line stays.
    log_.Record({common::RecordedChange::Runs::kBatch, "Plot > Set Map Projection", std::move(words),
                 {}, -1},
                CurrentAction());
    // Only the look is updated, not scriptPalette_, so palette edits still waiting are found by
    // the next SyncPalette.
    lastLook_ = Look();
}

// Without a kind the export counts as a GeoTIFF and the path must be named as one; with a kind,
// the extension must map to that same kind. Otherwise the script would write another format, so
// only a note is logged.
void MapDocument::RecordExport(const std::string& path, std::optional<int> kind) {
    // orva-batch convert writes the same picture, and its world file and .prj beside it; it
    // takes the kind from the name.
    if (kind ? map::MapFile_KindForExtension(path) != *kind : !exchange::IsGeoTiffPath(path)) {
        NoteUnscripted("File > Save As " + path +
                       " (a name whose extension is not its format's: not in the script yet)");
        lastLook_ = Look();
        return;
    }
    log_.Record({common::RecordedChange::Runs::kBatch, "File > Save As " + path,
                 {{common::ScriptWord::kText, "convert"}, {common::ScriptWord::kDocument, {}},
                  {common::ScriptWord::kOutput, path}},
                 {}, -1},
                CurrentAction());
    lastLook_ = Look();
}

void MapDocument::BeginChange() {
    if (newMapPending_) {
        newMapPending_ = false;
        std::vector<common::ScriptWord> words = NewMapWords();
        if (words.empty())
            NoteUnscripted("File > New Map (its palette has gaps or its projection came from "
                           "elsewhere: not in the script yet)");
        else
            log_.Record({common::RecordedChange::Runs::kBatch, "File > New Map", std::move(words),
                         {}, -1},
                        -1);
    } else {
        // Palette differences can be written as a command, while a change of size or projection
        // can only be noted.
        SyncPalette();
        if (Look() != lastLook_)
            NoteUnscripted("the map's projection changed here: not in the script yet");
    }
    NoteLook();
}

void MapDocument::NoteLook() {
    lastLook_ = Look();
    scriptPalette_.CopyFrom(image_->Palette());
}

void MapDocument::RecordChange(const std::string& step, std::vector<common::ScriptWord> words,
                               common::RecordedChange::Runs runs, std::string sideBytes) {
    // Only a drawing is undone; a copy of the map stays made.
    const long long action = runs == common::RecordedChange::Runs::kBatch ? CurrentAction() : -1;
    log_.Record({runs, step, std::move(words), std::move(sideBytes), action}, CurrentAction());
    // The palette and look as they stand now count as covered by this line.
    NoteLook();
}

void MapDocument::NoteUnscripted(const std::string& what) {
    // The action is -1, so the note is not tied to any drawing and stays when one is undone.
    log_.Record({common::RecordedChange::Runs::kNote, what, {}, {}, -1}, CurrentAction());
}

void MapDocument::NoteUnscriptedDrawing(const std::string& what) {
    // This note carries the drawing's own action, which ties it to the undo of that drawing.
    log_.Record({common::RecordedChange::Runs::kNote, what, {}, {}, CurrentAction()}, CurrentAction());
}

void MapDocument::UndoToggled() {
    log_.ToggleUndo(CurrentAction());
    // An undone plot's own colours go with it.
    NoteLook();
}

namespace {

bool IsPaint(const common::RecordedChange& c) {
    // A paint line is known by the shape RecordPaint gives it: first word draw, last word a side
    // file. A change to the words there must be matched here.
    return c.runs == common::RecordedChange::Runs::kBatch && !c.words.empty() &&
           c.words.front().text == "draw" && c.words.back().kind == common::ScriptWord::kSideFile;
}

std::string CommentLine(std::string text) {
    // A line break inside the text would end the comment and leave the rest to be read as an
    // operation.
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return "# " + text + "\n";
}

// Consecutive paint gestures as one draw line with one operations file: each gesture's lines
// begin with a comment naming it.
std::vector<common::RecordedChange> JoinPaint(const std::vector<const common::RecordedChange*>& standing) {
    std::vector<common::RecordedChange> out;
    int joined = 0;
    for (const common::RecordedChange* c : standing) {
        // Paint, paint, export, paint gives three lines: one for 2 gestures, the export, and a
        // single paint. Any other line ends a run, which keeps the script in order.
        if (IsPaint(*c) && !out.empty() && IsPaint(out.back())) {
            common::RecordedChange& last = out.back();
            last.sideBytes += c->sideBytes;
            last.step = "Paint tools: " + std::to_string(++joined) +
                        " gestures, each named in the operations file";
            continue;
        }
        out.push_back(*c);
        joined = 1;
    }
    return out;
}

}  // namespace

void MapDocument::RecordPaint(const std::string& step, const std::string& ops) {
    const long long action = CurrentAction();
    if (action < 0) return;
    std::string bytes = CommentLine(step) + ops;
    // A second call for the same action replaces the step and operations and does not add to them,
    // so ops must hold everything the action has drawn so far.
    if (common::RecordedChange* latest = log_.Latest(action); latest && IsPaint(*latest)) {
        latest->step = step;
        latest->sideBytes = std::move(bytes);
        NoteLook();
        return;
    }
    BeginChange();
    using W = common::ScriptWord;
    RecordChange(step,
                 {{W::kText, "draw"},
                  {W::kDocument, {}},
                  {W::kDocument, {}},
                  {W::kText, "--ops"},
                  {W::kSideFile, "draw"}},
                 common::RecordedChange::Runs::kBatch, std::move(bytes));
}

void MapDocument::WithdrawPaint() {
    const long long action = CurrentAction();
    // Only a paint line is taken back; if the action's latest line is another command, it stays.
    if (common::RecordedChange* latest = log_.Latest(action); latest && IsPaint(*latest))
        log_.Withdraw(action);
}

void MapDocument::SyncPalette() {
    if (newMapPending_) return;  // the new map's line will hold the palette as it is then
    using W = common::ScriptWord;
    std::vector<W> words{{W::kText, "palette"}, {W::kDocument, {}}, {W::kDocument, {}}};
    const map::DocPalette& now = image_->Palette();
    for (int i = 0; i < map::kPaletteSize; ++i) {
        const map::ColourEntry &a = now.Entry(i), &b = scriptPalette_.Entry(i);
        // The use count is not compared, so drawing with a colour is not taken for an edit of it.
        if (a.name == b.name && a.Rgb() == b.Rgb()) continue;
        // A place without a name, black and unused is written as freed.
        if (!a.name && a.Rgb() == 0 && a.count == 0) {
            words.push_back({W::kText, "--free"});
            words.push_back({W::kText, std::to_string(i)});
            continue;
        }
        words.push_back({W::kText, "--colour"});
        // Entry 5 named Road in pure red gives "5,Road,255,0,0", and without a name "5,255,0,0".
        words.push_back({W::kText, std::to_string(i) + (a.name ? "," + *a.name : std::string()) +
                                       "," + std::to_string(a.red) + "," +
                                       std::to_string(a.green) + "," + std::to_string(a.blue)});
    }
    // Three words are the bare command, so a palette without differences adds no line.
    if (words.size() > 3)
        log_.Record({common::RecordedChange::Runs::kBatch,
                     "Palette: colours named, added, recoloured or freed in the desktop program",
                     std::move(words), {}, -1},
                    CurrentAction());
    scriptPalette_.CopyFrom(now);
}

void MapDocument::RecordColourMove(int from, int to) {
    using W = common::ScriptWord;
    log_.Record({common::RecordedChange::Runs::kBatch,
                 "Palette pane: a colour dragged to another place",
                 {{W::kText, "palette"},
                  {W::kDocument, {}},
                  {W::kDocument, {}},
                  {W::kText, "--move"},
                  {W::kText, std::to_string(from) + "," + std::to_string(to)}},
                 {},
                 -1},
                CurrentAction());
    // Without this the next SyncPalette would log the moved colours again as recolouring. It takes
    // over the whole palette, so edits from before the move must already be synced.
    NoteLook();
}

bool MapDocument::ExportCommands(const std::string& path) {
    // Logs palette edits made since the last line, or the new-map line of a map that has had no
    // change yet.
    BeginChange();
    const std::vector<common::RecordedChange> joined = JoinPaint(log_.Standing());
    std::vector<const common::RecordedChange*> changes;
    // The pointers reach into joined, which must stay alive and unaltered until the script is
    // written.
    for (const common::RecordedChange& c : joined) changes.push_back(&c);
    return common::ExportBatchScript(changes, path, "o3m", "MAP");
}

void MapDocument::MakeTarget() {
    if (canvas_) canvas_->SetTarget(this);
}

void MapDocument::AddWindow(MapWindow* window) {
    windows_.push_back(window);
}

void MapDocument::RemoveWindow(MapWindow* window) {
    // Only the pointer is dropped; the window itself is not deleted here.
    std::erase(windows_, window);
}

}  // namespace orva::mapwin
