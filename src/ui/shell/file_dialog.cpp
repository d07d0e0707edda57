// The Open and Save file dialogs with the Read Only box, the filter index and Help; the font
// dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "resources/strings.h"
#include "ui/shell/command_ids.h"
#include "ui/shell/dialog_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/help.h"

namespace orva::shell {
namespace {

// While this holds a callable, RunFileDialog returns its answer and builds no dialog. Setting an
// empty one brings the dialogs back.
FileDialogHook g_fileHook;

// Runs either dialog. The request goes both ways: the chosen filter, and for Open the read-only
// answer, are written back only after a file is accepted, while the two defaults below are filled
// in even when the user cancels.
std::optional<QString> RunFileDialog(QWidget* owner, FileDialogRequest& request, bool save) {
    // The filter index counts from 1, so 0 or less means the first filter. Both defaults are set
    // before the hook runs, so a hook sees them too.
    if (request.filterIndex < 1) request.filterIndex = 1;
    if (request.helpContext == 0) request.helpContext = save ? 4356 : 4354;
    if (g_fileHook) return g_fileHook(save, request);

    const QStringList filters = FileDialogFilters(QString::fromUtf8(res::String(request.filterId)));
    QFileDialog dialog(owner, QString::fromUtf8(res::String(request.titleId)));
    dialog.setObjectName(save ? "SaveFileDialog" : "OpenFileDialog");
    if (!save) SetResourceId(&dialog, 7326);
    // Our own dialog, so that the Read Only box and Help can sit in it on every platform.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);  // the caller asks
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    // Index 3 selects filters[2]. An index past the end of the list leaves the dialog on its own
    // first choice.
    if (request.filterIndex <= filters.size()) dialog.selectNameFilter(filters[request.filterIndex - 1]);
    if (!request.initialName.isEmpty()) {
        QFileInfo info(request.initialName);
        // Only an absolute name moves the dialog to another directory. A bare name such as
        // "Untitled.sh" is just filled in.
        if (info.isAbsolute()) dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    // The filter follows an extension typed into the name: "x.mfd" selects the MFD filter.
    // The combo is set directly: selecting a filter would rewrite the typed extension.
    auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // These are object names inside Qt's own dialog, so either lookup may give null. The dialog
    // then still works, but the filter no longer follows the typed name.
    auto* typeCombo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    const QString filterString = QString::fromUtf8(res::String(request.filterId));
    if (save && nameEdit && typeCombo) {
        QObject::connect(nameEdit, &QLineEdit::textEdited, &dialog, [&, typeCombo](const QString& text) {
            const int typed = FilterForName(filterString, text);
            if (typed > 0 && typed <= typeCombo->count()) typeCombo->setCurrentIndex(typed - 1);
        });
    }
    QCheckBox* readOnly = nullptr;
    // Qt's own dialog lays itself out in a grid, and the extra controls take a new row below its
    // last one. With another kind of layout both are left out, and readOnly stays null.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        const int row = grid->rowCount();
        // On the way in, readOnly asks for the box to be offered; it starts unticked. On the way
        // out the same field tells whether it was ticked, and it is false when there was no box.
        if (!save && request.readOnly) {
            readOnly = new QCheckBox(QStringLiteral("&Read Only"), &dialog);
            NameControl(readOnly, QStringLiteral("readOnlyCheck"), 1040);
            grid->addWidget(readOnly, row, 0, 1, 2);
        }
        auto* help = new QPushButton(QStringLiteral("&Help"), &dialog);
        NameControl(help, QStringLiteral("helpButton"), 1038);
        // Keeps Enter from pressing Help, since push buttons in a QDialog are auto-default unless
        // told otherwise.
        help->setAutoDefault(false);
        const int context = request.helpContext;
        QObject::connect(help, &QPushButton::clicked, &dialog, [context] { ShowHelp(context); });
        grid->addWidget(help, row, grid->columnCount() - 1);
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    // The filter is found again by its text, then turned back into an index from 1. If the text is
    // not in the list, the index asked for is kept.
    const int chosen = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    request.filterIndex = chosen >= 0 ? chosen + 1 : request.filterIndex;
    if (!save) request.readOnly = readOnly != nullptr && readOnly->isChecked();
    return files.front();
}

}  // namespace

// Gives the 1-based filter whose patterns name the suffix, or 0 when there is no suffix or no
// match. With "Data|*.MFD|Text|*.TXT;*.CSV|", the name "x.csv" passes pair 1, matches the second
// pattern of pair 2 without regard to case, and gives 2.
int FilterForName(const QString& filterString, const QString& name) {
    const QString suffix = QFileInfo(name).suffix();
    if (suffix.isEmpty()) return 0;
    const QStringList parts = filterString.split('|');
    int index = 0;
    // The closing bar leaves one empty part at the end: "a|b|" splits into three. Testing i + 1
    // stops the loop before that part is taken for a label.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].trimmed().isEmpty()) continue;
        ++index;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            if (!pattern.startsWith(QLatin1String("*."))) continue;
            const QString ext = pattern.mid(2);
            // A wildcard extension such as "*.*" fits every name and so says nothing about the
            // type; it is passed over.
            if (!ext.contains('*') && !ext.contains('?') && ext.compare(suffix, Qt::CaseInsensitive) == 0)
                return index;
        }
    }
    return 0;
}

QStringList FileDialogFilters(const QString& filterString) {
    QStringList out;
    const QStringList parts = filterString.split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString text = parts[i].trimmed();
        if (text.isEmpty()) continue;
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            if (!p.trimmed().isEmpty()) patterns << p.trimmed();
        }
        if (patterns.isEmpty()) continue;
        // Our file systems are case sensitive, the extensions of the lists are not.
        QStringList both;
        for (const QString& p : patterns) {
            both << p;
            if (p.toLower() != p) both << p.toLower();
        }
        QString shown = text;
        const int paren = static_cast<int>(shown.indexOf('('));
        // The label's own pattern list is cut off, because the full list is added below. A label
        // that begins with the bracket is kept whole, as cutting it would leave nothing.
        if (paren > 0) shown = shown.left(paren).trimmed();
        out << QStringLiteral("%1 (%2)").arg(shown, both.join(' '));
    }
    return out;
}

std::optional<QString> OpenFileDialog(QWidget* owner, FileDialogRequest& request) {
    return RunFileDialog(owner, request, false);
}

std::optional<QString> SaveFileDialog(QWidget* owner, FileDialogRequest& request) {
    return RunFileDialog(owner, request, true);
}

// Proposes the document's name with its last extension replaced: "/a/b.v2.mfd" gives "b.v2.sh".
// The directory is dropped, so the dialog is not moved to the document's folder.
std::optional<QString> ExportCommandsFileDialog(QWidget* owner, const QString& documentPath,
                                                const QString& untitled) {
    FileDialogRequest request;
    request.titleId = 20566;   // "Export Commands"
    request.filterId = 20567;  // shell scripts
    request.helpContext = cmd::kFileExportCommands;
    request.initialName =
        (documentPath.isEmpty() ? untitled : QFileInfo(documentPath).completeBaseName()) + ".sh";
    std::optional<QString> path = SaveFileDialog(owner, request);
    // The suffix is added after the dialog has closed, and the dialog does not ask about
    // overwriting. A caller that checks for an existing file must therefore test the returned
    // path.
    if (path && QFileInfo(*path).suffix().isEmpty()) *path += ".sh";
    return path;
}

void SetFileDialogHook(FileDialogHook hook) {
    g_fileHook = std::move(hook);
}

std::optional<QFont> ChooseFontDialog(QWidget* owner, const QFont& font) {
    bool ok = false;
    // On Cancel getFont still returns a font, so ok is the only sign that nothing was chosen.
    QFont chosen = QFontDialog::getFont(&ok, font, owner);
    if (!ok) return std::nullopt;
    return chosen;
}

}  // namespace orva::shell
