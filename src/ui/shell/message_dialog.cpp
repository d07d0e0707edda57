// Message dialogs, ShowMessage, WarningBox and ShowBox.
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <vector>

#include "resources/strings.h"
#include "ui/shell/dialog_ids.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/help.h"

namespace orva::shell {
namespace {

// When set, this stands in for the boxes on screen. MessageDialog returns its answer, while
// WarningBox and ShowBox pass template id 0 and ignore what it returns.
MessageDialogHook g_messageHook;

QString Text(int id) {
    return QString::fromUtf8(res::String(id));
}

// One kind of message. The id is also the string id of its text, and the buttons, listed from left
// to right, decide more than the row: a No button brings the question icon, and a Cancel button
// lets the dialog be closed without pressing any.
struct Template {
    int id;
    std::vector<int> buttons;  // the first is the default
};

const Template kTemplates[] = {
    {kMsgAlreadyOpen, {kIdOk}},
    {kMsgReplace, {kIdOk, kIdCancel}},
    {kMsgRevert, {kIdOk, kIdCancel}},
    {kMsgSaveChanges, {kIdYes, kIdNo, kIdCancel}},
    {kMsgCannotSave, {kIdOk}},
    {kMsgText, {kIdOk, kIdHelp}},
    {kMsgChangedOnDisk, {kIdOk, kIdCancel}},
    {kMsgUnrepresentable, {kIdOk, kIdCancel}},
    {kMsgUnrepresentableUtf8, {kIdYes, kIdNo, kIdCancel}},
    {kMsgRounded, {kIdOk, kIdCancel}},
};

// The result points into the static table and stays valid; null means an unknown id, which
// MessageDialog answers with -1.
const Template* FindTemplate(int id) {
    for (const Template& t : kTemplates) {
        if (t.id == id) return &t;
    }
    return nullptr;
}

// The letter after "&" is also the one keyPressEvent accepts without Alt; OK and Cancel have none.
QString ButtonText(int id) {
    switch (id) {
        case kIdOk: return QStringLiteral("OK");
        case kIdCancel: return QStringLiteral("Cancel");
        case kIdYes: return QStringLiteral("&Yes");
        case kIdNo: return QStringLiteral("&No");
        case kIdHelp: return QStringLiteral("&Help");
        default: return {};
    }
}

// An id outside the list still gets a name of its own: 7 becomes "button7".
QString ButtonName(int id) {
    switch (id) {
        case kIdOk: return QStringLiteral("okButton");
        case kIdCancel: return QStringLiteral("cancelButton");
        case kIdYes: return QStringLiteral("yesButton");
        case kIdNo: return QStringLiteral("noButton");
        case kIdHelp: return QStringLiteral("helpButton");
        default: return QStringLiteral("button%1").arg(id);
    }
}

// The template's format: one line, or the two lines of "Cannot save to %s.".
QString FormatOf(int templateId) {
    QString format = Text(templateId);
    if (templateId == kMsgCannotSave) format += '\n' + Text(732401);
    return format;
}

// The dialog of a template: a fixed layout as the resource has it, whose text control and
// frame grow when the filled text is wider than the control.
class MessageBoxDialog : public QDialog {
public:
    static constexpr int kTextWidth = 260;
    static constexpr int kMargin = 14;
    static constexpr int kIconSize = 32;

    MessageBoxDialog(QWidget* owner, const Template& t, const QString& caption,
                     const QString& text, int helpContext)
        : QDialog(owner), helpContext_(helpContext) {
        NameControl(this, QStringLiteral("messageBox"), t.id);
        setWindowTitle(caption);
        // HelpContextOf reads this property for F1. With 0 it stays unset, and the walk goes on to
        // the dialog's other ids.
        if (helpContext != 0) setProperty("helpContext", helpContext);
        hasCancel_ = std::find(t.buttons.begin(), t.buttons.end(), kIdCancel) != t.buttons.end();
        const bool question = std::find(t.buttons.begin(), t.buttons.end(), kIdNo) != t.buttons.end();
        // CustomizeWindowHint drops the default title bar buttons. The close button comes back
        // only where closing has a meaning, namely Cancel.
        Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        if (hasCancel_) flags |= Qt::WindowCloseButtonHint;
        setWindowFlags(flags);

        auto* icon = new QLabel(this);
        NameControl(icon, QStringLiteral("iconLabel"), 513);
        icon->setPixmap(style()
                            ->standardIcon(question ? QStyle::SP_MessageBoxQuestion
                                                    : QStyle::SP_MessageBoxWarning)
                            .pixmap(kIconSize, kIconSize));
        icon->setGeometry(kMargin, kMargin, kIconSize, kIconSize);

        text_ = new QLabel(text, this);
        NameControl(text_, QStringLiteral("messageLabel"), 262);
        // The text can hold file names and other outside strings; left to guess the format, the
        // label could take a "<b>" in them for markup.
        text_->setTextFormat(Qt::PlainText);
        const QFontMetrics fm(text_->font());
        int wanted = 0;
        const QStringList lines = text.split('\n');
        // Each line is measured by itself because the widest one sets the width, and
        // horizontalAdvance does not break at newlines.
        for (const QString& line : lines) wanted = std::max(wanted, fm.horizontalAdvance(line));
        wanted += 4;
        // The control never shrinks below its resource width: a widest line of 300 pixels makes
        // wanted 304 and grow 44, one of 100 pixels leaves grow at 0.
        int grow = std::max(0, wanted - kTextWidth);
        // Never wider than the screen: a very long name then wraps.
        int screenWidth = 1600;
        if (QScreen* s = QGuiApplication::primaryScreen()) screenWidth = s->availableGeometry().width();
        // The width without growth: 2 * 14 + 32 + 12 + 260 = 332. On a screen 1000 pixels wide
        // grow can then reach 1000 - 40 - 332 = 628, and a longer line wraps.
        const int base = 2 * kMargin + kIconSize + 12 + kTextWidth;
        if (base + grow > screenWidth - 40) {
            grow = std::max(0, screenWidth - 40 - base);
            text_->setWordWrap(true);
        }
        const int textWidth = kTextWidth + grow;
        // At least as tall as the icon beside it. The line count knows only the newlines in the
        // text, so wrapped text is measured again by heightForWidth for the final width.
        int textHeight = std::max(kIconSize, fm.lineSpacing() * static_cast<int>(lines.size()) + 4);
        if (text_->wordWrap()) textHeight = std::max(textHeight, text_->heightForWidth(textWidth));
        text_->setGeometry(kMargin + kIconSize + 12, kMargin, textWidth, textHeight);

        const int buttonW = 76, buttonH = 26, gap = 8;
        const int count = static_cast<int>(t.buttons.size());
        const int baseWidth = base;
        const int rowWidth = count * buttonW + (count - 1) * gap;
        // Centres the row in the grown dialog. Two buttons take 2 * 76 + 8 = 160 pixels, so
        // without growth the first starts at (332 - 160) / 2 = 86.
        int x = (baseWidth - rowWidth) / 2 + grow / 2;
        const int y = kMargin + textHeight + 14;
        for (int id : t.buttons) {
            auto* b = new QPushButton(ButtonText(id), this);
            NameControl(b, ButtonName(id), id);
            b->setGeometry(x, y, buttonW, buttonH);
            // Push buttons in a QDialog are auto-default, and the one with the focus would take
            // over as the default. Switched off, the first button of the template keeps that role.
            b->setAutoDefault(false);
            if (id == t.buttons.front()) {
                b->setDefault(true);
                b->setFocus();
            }
            // The id is captured by value, since the loop variable is gone by the time of the
            // click.
            connect(b, &QPushButton::clicked, this, [this, id] { press(id); });
            x += buttonW + gap;
        }
        setFixedSize(baseWidth + grow, y + buttonH + kMargin);
    }

    QLabel* textControl() const { return text_; }

protected:
    // Escape and the title bar's close button end up here. Without a Cancel button the request is
    // dropped and the dialog stays until a button answers it; the base class would close it with
    // 0.
    void reject() override {
        if (hasCancel_) done(kIdCancel);
    }
    // As in any message box, a button's underlined letter presses it without Alt too (N for
    // No in "Save changes?").
    void keyPressEvent(QKeyEvent* event) override {
        // Alt, Ctrl and Meta combinations are left to the normal shortcut handling. Shift is not
        // tested, so a capital letter works as well.
        if (!(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))) {
            for (QPushButton* b : findChildren<QPushButton*>()) {
                // The mnemonic of "&Yes" is the sequence Alt+Y; key() takes the Y out of it, which
                // is what the event carries. A text without "&" gives an empty sequence, so
                // letter[0] must not be read before that test.
                const QKeySequence letter = QKeySequence::mnemonic(b->text());
                if (!letter.isEmpty() && letter[0].key() == event->key()) {
                    b->click();
                    return;
                }
            }
        }
        QDialog::keyPressEvent(event);
    }

private:
    // Help opens the manual and leaves the question standing. Any other button ends the dialog
    // with its own id, which exec then returns.
    void press(int id) {
        if (id == kIdHelp) {
            ShowHelp(helpContext_);
            return;
        }
        done(id);
    }

    QLabel* text_ = nullptr;
    int helpContext_;
    bool hasCancel_ = false;
};

}  // namespace

void SetMessageDialogHook(MessageDialogHook hook) {
    g_messageHook = std::move(hook);
}

// Fills the template's text with the argument, runs the dialog and returns the id of the button
// that ended it. The answer is -1 for an unknown template, and also when there is neither a hook
// nor an application to show a dialog with.
int MessageDialog(QWidget* owner, int templateId, int captionId, const QString& argument,
                  int helpContext) {
    const Template* t = FindTemplate(templateId);
    if (t == nullptr) return -1;
    QString text = FormatOf(templateId);
    // Every "%s" of the format gets the argument. The inserted text is not searched again, so a
    // "%s" in a file name stays as it is.
    text.replace(QStringLiteral("%s"), argument);
    // Asked before the test for an application, so a hook can answer in a program that has none.
    if (g_messageHook) return g_messageHook(templateId, text);
    if (qApp == nullptr) return -1;
    // 20500 is the string used as caption when the caller names none.
    const QString caption = Text(captionId != 0 ? captionId : 20500);
    MessageBoxDialog dialog(owner, *t, caption, text, helpContext);
    // Without a reference the dialog goes to the middle of the primary screen, not over its owner.
    CenterWindowOver(&dialog, nullptr);
    int answer = dialog.exec();
    // A result of 0 is QDialog's own "rejected" and no button's answer. It is turned into Cancel
    // where the template has that button, else into OK, so that callers have only button ids to
    // deal with.
    return answer == 0 ? (std::find(t->buttons.begin(), t->buttons.end(), kIdCancel) != t->buttons.end() ? kIdCancel : kIdOk) : answer;
}

int MessageDialog(QWidget* owner, int templateId, int captionId, int argumentStringId,
                  int helpContext) {
    return MessageDialog(owner, templateId, captionId, Text(argumentStringId), helpContext);
}

// The string id doubles as the help context: the template's Help button opens the manual at the
// topic with the number of the message.
void ShowMessage(QWidget* owner, int stringId) {
    MessageDialog(owner, kMsgText, 20500, Text(stringId), stringId);
}

void WarningBox(QWidget* window, const QString& text) {
    if (g_messageHook) {
        g_messageHook(0, text);
        return;
    }
    // The widget may be a control deep inside a window; window() goes up to the top-level one,
    // whose title becomes the caption.
    QString caption = window != nullptr ? window->window()->windowTitle() : QString();
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, window);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void WarningBox(QWidget* window, int stringId) {
    WarningBox(window, Text(stringId));
}

void ShowBox(QWidget* owner, BoxIcon icon, int captionId, const QString& text) {
    if (g_messageHook) {
        g_messageHook(0, text);
        return;
    }
    // Anything that is neither an error nor a warning gets the information icon.
    const QMessageBox::Icon shown = icon == BoxIcon::kError     ? QMessageBox::Critical
                                    : icon == BoxIcon::kWarning ? QMessageBox::Warning
                                                                : QMessageBox::Information;
    QMessageBox box(shown, Text(captionId), text, QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("messageBox"));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// Enables or disables the listed controls, skipping ids the dialog does not have. When the control
// with the focus is disabled, the focus moves on to the next one that Tab could reach.
void EnableDialogControls(QWidget* dialog, bool enable, std::initializer_list<int> ids) {
    if (dialog == nullptr) return;
    for (int id : ids) {
        QWidget* w = FindControl<QWidget>(dialog, id);
        if (w == nullptr) continue;
        // Has to be read first, because disabling a widget takes the focus from it.
        const bool hadFocus = w->hasFocus();
        w->setEnabled(enable);
        if (!enable && hadFocus) {
            // The focus chain is a ring, so coming back to the control itself means that no other
            // can take the focus.
            for (QWidget* next = w->nextInFocusChain(); next != nullptr && next != w;
                 next = next->nextInFocusChain()) {
                // The chain runs through the whole window, which can hold more than this dialog's
                // controls; isAncestorOf keeps the focus inside.
                if (next->isEnabled() && next->isVisible() && (next->focusPolicy() & Qt::TabFocus) &&
                    dialog->isAncestorOf(next)) {
                    next->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
        }
    }
}

// Sets the text of a label, a button of any kind or a line edit. A missing control casts to null
// in each test, so it answers false just as a control of another type does.
bool SetDialogItemText(QWidget* dialog, int id, const QString& text) {
    QWidget* w = FindControl<QWidget>(dialog, id);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(text);
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(text);
        return true;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(text);
        return true;
    }
    return false;
}

namespace {

// Widens its window whenever the caption changes.
class CaptionKeeper : public QObject {
public:
    // Being a child of the window, the keeper is deleted along with it, and nobody has to hold on
    // to it. It fits the window at once, then on each title change and each show.
    explicit CaptionKeeper(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
        fit();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::Show))
            fit();
        // It merely watches: false lets the event go on to the window.
        return false;
    }

private:
    // Only ever widens. A shorter title later leaves the width as it is, and the raised minimum
    // keeps the user from narrowing the window below the caption.
    void fit() {
        const int want = CaptionWidth(window_, window_->windowTitle());
        if (window_->minimumWidth() < want) window_->setMinimumWidth(want);
        if (window_->width() < want) window_->resize(want, window_->height());
    }
    QWidget* window_;
};

}  // namespace

int CaptionWidth(const QWidget* window, const QString& caption) {
    // The title bar's own font is not asked for; the window's font in bold serves as an estimate.
    QFont bold = window->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // The icon and three buttons of a title bar, each about a square of the bar's height.
    const int bar = fm.height() + 8;
    // With a bold font 16 pixels high, bar is 24, and a caption of 200 pixels needs 200 + 4 * 24 +
    // 24 = 320. The screen's width is the upper limit.
    int width = fm.horizontalAdvance(caption) + 4 * bar + 24;
    if (const QScreen* screen = window->screen()) width = std::min(width, screen->availableGeometry().width());
    return width;
}

void KeepCaptionWhole(QWidget* window) {
    if (window != nullptr) new CaptionKeeper(window);
}

// Centres the window over the reference, or on the primary screen without one, and then pushes it
// back inside that screen's available area.
void CenterWindowOver(QWidget* window, const QWidget* reference) {
    if (window == nullptr) return;
    // Comes first because the centring below needs the final size.
    window->adjustSize();
    QScreen* screen = reference != nullptr ? reference->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QRect ref = reference != nullptr ? reference->frameGeometry() : area;
    QRect r = window->frameGeometry();
    r.moveCenter(ref.center());
    // A window wider than the area starts at its left edge, as std::clamp requires a lower bound
    // no greater than the upper. QRect's right() is the last pixel inside, hence the + 1: in an
    // area from 0 to 1919 a window 400 wide may start at 1520 at most.
    if (r.width() > area.width()) r.moveLeft(area.left());
    else r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    if (r.height() > area.height()) r.moveTop(area.top());
    else r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    window->move(r.topLeft());
}

}  // namespace orva::shell
