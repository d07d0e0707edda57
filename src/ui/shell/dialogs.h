#pragma once
// The shell's small dialogs that every window uses: message dialogs (templates 7320 to 7325)
// whose text is a format filled with a name, ShowMessage, WarningBox, the Open and Save file
// dialogs with the Read Only box and the filter index, the font dialog, and window placement
// helpers.
//
// Tests answer the modal dialogs through the hooks at the end, instead of the user.

#include <QFont>
#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>

class QWidget;

namespace orva::shell {

// Message dialog templates and their buttons.
constexpr int kMsgAlreadyOpen = 7320;   // "A document with the name '%s' is already open." OK
constexpr int kMsgReplace = 7321;       // "Replace existing '%s'?" OK, Cancel
constexpr int kMsgRevert = 7322;        // "Revert to saved '%s'?" OK, Cancel
constexpr int kMsgSaveChanges = 7323;   // "Save changes in '%s'?" Yes, No, Cancel
constexpr int kMsgCannotSave = 7324;    // "Cannot save to %s." (read-only) OK
constexpr int kMsgText = 7325;          // "%s" OK, Help
constexpr int kMsgChangedOnDisk = 7328; // the file changed on disk since: overwrite? OK, Cancel
constexpr int kMsgUnrepresentable = 7329;      // "%s and will become '?'. Save anyway?" OK, Cancel
constexpr int kMsgUnrepresentableUtf8 = 7330;  // the same, No saves as UTF-8: Yes, No, Cancel
constexpr int kMsgRounded = 7331;              // "%s. Save anyway?" OK, Cancel

// Button ids (also the answers).
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;
constexpr int kIdHelp = 8;

// Shows message dialog `templateId` with the caption string `captionId` (0: "ORVA") and its
// format filled with `argument`; Help opens `helpContext`. Answers the id of the button
// pressed (Cancel, Escape and the close button give 2 when there is a Cancel button), or -1
// when the dialog cannot be shown.
int MessageDialog(QWidget* owner, int templateId, int captionId, const QString& argument,
                  int helpContext = 0);
// The same with the argument taken from the string table.
int MessageDialog(QWidget* owner, int templateId, int captionId, int argumentStringId,
                  int helpContext = 0);
// Template 7325 with caption "ORVA", the string as text and its id as help context.
void ShowMessage(QWidget* owner, int stringId);
// A plain warning with the exclamation icon; the window's title is the caption.
void WarningBox(QWidget* window, const QString& text);
void WarningBox(QWidget* window, int stringId);

// A message box captioned with string `captionId`, with the icon and OK, named "messageBox"
// (tests find it by that name once the hook is off).
enum class BoxIcon { kInformation, kWarning, kError };
void ShowBox(QWidget* owner, BoxIcon icon, int captionId, const QString& text);

// The common file dialogs.
struct FileDialogRequest {
    int titleId = 0;        // string id of the title
    int filterId = 0;       // string id of the "text|patterns|" list
    int filterIndex = 1;    // in: the filter to preselect (0 means 1); out: the filter chosen
    QString initialName;    // the initial file name (may include a folder)
    bool readOnly = false;  // in: show the Read Only box; out (Open only): its state
    int helpContext = 0;    // Help button; 0 means 4354 for Open and 4356 for Save
};
// The chosen path, or none when cancelled.
std::optional<QString> OpenFileDialog(QWidget* owner, FileDialogRequest& request);
// The Save dialog: no file-must-exist; replacing is the caller's question.
std::optional<QString> SaveFileDialog(QWidget* owner, FileDialogRequest& request);
// File > Export Commands: the Save dialog for a shell script, starting from the document's
// name (untitled: `untitled`) with ".sh"; the path chosen, with ".sh" added when it has no
// extension, or none when cancelled.
std::optional<QString> ExportCommandsFileDialog(QWidget* owner, const QString& documentPath,
                                                const QString& untitled);
// The 1-based filter of a "text|patterns|..." list that names the extension of `name` ("x.mfd"
// finds "*.MFD"), compared without case; 0 when none does (wildcard extensions name none).
int FilterForName(const QString& filterString, const QString& name);
// Converts a "text|patterns|..." filter string into the list form of QFileDialog.
QStringList FileDialogFilters(const QString& filterString);

// The font dialog (screen fonts), starting from `font`; none when cancelled.
std::optional<QFont> ChooseFontDialog(QWidget* owner, const QFont& font);

// Moves `window` so that its centre is over the centre of `reference` (the screen when none),
// kept inside the screen.
void CenterWindowOver(QWidget* window, const QWidget* reference);
// Keeps `window` at least as wide as its caption needs in a title bar (the text in a bold title
// font, the icon and the buttons beside it), also when the caption changes later (the map named
// in a plotting dialog's caption). No wider than the screen.
void KeepCaptionWhole(QWidget* window);
// The width KeepCaptionWhole gives a window with this caption.
int CaptionWidth(const QWidget* window, const QString& caption);

// Enables or disables the dialog's controls with these ids; when the focused control is
// disabled, the focus moves to the next enabled control in tab order.
void EnableDialogControls(QWidget* dialog, bool enable, std::initializer_list<int> ids);
// Sets the text of control `id` (a label, an edit, a button); false when there is none.
bool SetDialogItemText(QWidget* dialog, int id, const QString& text);

// --- Test hooks: while set, the dialogs above do not show; the hook answers instead. ---

// Receives the template id and the filled text (template 0: a WarningBox or ShowBox); answers
// a button id.
using MessageDialogHook = std::function<int(int templateId, const QString& text)>;
void SetMessageDialogHook(MessageDialogHook hook);
// Receives whether it is a Save dialog and the request (which it may fill); answers the path.
using FileDialogHook = std::function<std::optional<QString>(bool save, FileDialogRequest&)>;
void SetFileDialogHook(FileDialogHook hook);

}  // namespace orva::shell
