/*
 * Finds the HTML manual, turns a topic id into a page and anchor, and shows it in one reusable
 * browser window. ShowHelp ties the steps together: HelpTopicUrl resolves the id inside the folder
 * found by HelpFolder, an empty URL leads to a message box, and any other URL goes to the window
 * held in g_window, which is made when none is open. HelpContextOf supplies the id for a widget by
 * walking up its parents. The folder is looked up anew on each call; an open window keeps the
 * search path it was made with.
 */
#include "ui/shell/help.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

#include "resources/strings.h"
#include "ui/shell/dialog_ids.h"
#include "ui/shell/dialogs.h"

namespace orva::shell {
namespace {

constexpr int kHelpCaption = 731005;  // "ORVA Help"
constexpr int kNoHelp = 731004;       // "No Help!"

// QDir takes an empty path as the current directory, so without the first test an empty setting
// would accept an index.html that happens to lie there.
bool HoldsManual(const QString& dir) {
    return !dir.isEmpty() && QFileInfo(QDir(dir).filePath("index.html")).isFile();
}

// The help window: the manual's pages with their links, Back, Forward and Contents.
class HelpWindow : public QWidget {
public:
    explicit HelpWindow(const QString& folder) : QWidget(nullptr, Qt::Window) {
        setObjectName("HelpWindow");
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QString::fromUtf8(res::String(kHelpCaption)));  // "ORVA Help"
        browser_ = new QTextBrowser(this);
        browser_->setObjectName("HelpBrowser");
        browser_->setSearchPaths({folder});
        browser_->setOpenExternalLinks(true);
        auto* bar = new QToolBar(this);
        QAction* contents = bar->addAction(QStringLiteral("&Contents"));
        contents->setObjectName("HelpContents");
        QAction* back = bar->addAction(QStringLiteral("&Back"));
        back->setObjectName("HelpBack");
        back->setShortcut(QKeySequence::Back);
        QAction* forward = bar->addAction(QStringLiteral("&Forward"));
        forward->setObjectName("HelpForward");
        forward->setShortcut(QKeySequence::Forward);
        bar->addSeparator();
        QAction* external = bar->addAction(QStringLiteral("Open in &Web Browser"));
        external->setObjectName("HelpExternal");
        // There is no history yet; the two signals connected below switch the buttons on and off
        // as it grows and shrinks.
        back->setEnabled(false);
        forward->setEnabled(false);
        connect(back, &QAction::triggered, browser_, &QTextBrowser::backward);
        connect(forward, &QAction::triggered, browser_, &QTextBrowser::forward);
        connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
        connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
        connect(contents, &QAction::triggered, this, [this] { show(HelpTopicUrl(0)); });
        connect(external, &QAction::triggered, this,
                [this] { QDesktopServices::openUrl(browser_->source()); });
        // A page without a title of its own gets the general caption back, so the title of the
        // page before it does not linger.
        connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
            const QString title = browser_->documentTitle();
            setWindowTitle(title.isEmpty() ? QString::fromUtf8(res::String(kHelpCaption)) : title);
        });
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(bar);
        layout->addWidget(browser_);
        resize(760, 640);
    }

    void show(const QUrl& url) {
        // The comparison leaves out the fragment: with index.html#7 shown, a request for
        // index.html#12 scrolls within the loaded page. Another page, or the same page without an
        // anchor, goes through setSource.
        if (browser_->source().matches(url, QUrl::RemoveFragment)) {
            if (url.hasFragment()) browser_->scrollToAnchor(url.fragment());
            else browser_->setSource(url);
        } else {
            browser_->setSource(url);
        }
        QWidget::show();
        // The window may already be open behind others, where showing it again would change
        // nothing the user can see.
        raise();
        activateWindow();
    }

private:
    QTextBrowser* browser_;
};

// Empties itself when the window is destroyed, which closing does (WA_DeleteOnClose), so the next
// ShowHelp makes a new one.
QPointer<HelpWindow> g_window;

}  // namespace

QString HelpFolder() {
    // A folder named by the environment is the only place looked at.
    if (qEnvironmentVariableIsSet("ORVA_HELP_DIR")) {
        const QString env = qEnvironmentVariable("ORVA_HELP_DIR");
        return HoldsManual(env) ? QDir(env).absolutePath() : QString();
    }
    // Installed: <prefix>/bin/orva with <prefix>/share/orva/help; in a build tree (build/*)
    // the source's docs/help lies a few folders above the program.
    if (QCoreApplication::instance() != nullptr) {
        // applicationDirPath needs the application object, hence the test before it.
        QDir dir(QCoreApplication::applicationDirPath());
        if (HoldsManual(dir.filePath("../share/orva/help")))
            return QDir(dir.filePath("../share/orva/help")).absolutePath();
        // Tries the program's own folder and up to seven above it. For a program in /src/build/ui
        // the third round finds /src/docs/help. At the root cdUp fails, which ends the search
        // early.
        for (int up = 0; up < 8; ++up) {
            if (HoldsManual(dir.filePath("docs/help")))
                return QDir(dir.filePath("docs/help")).absolutePath();
            if (!dir.cdUp()) break;
        }
    }
#ifdef ORVA_HELP_SOURCE_DIR
    if (HoldsManual(QStringLiteral(ORVA_HELP_SOURCE_DIR))) return QStringLiteral(ORVA_HELP_SOURCE_DIR);
#endif
    return {};
}

QUrl HelpTopicUrl(int contextId) {
    const QString folder = HelpFolder();
    if (folder.isEmpty()) return {};
    const QDir dir(folder);
    QUrl url = QUrl::fromLocalFile(dir.filePath("index.html"));
    if (contextId == 0) return url;
    const QString id = QString::number(contextId);
    // The quotes belong to the pattern: they keep topic 12 from matching id="120". The number has
    // no characters that need escaping.
    const QRegularExpression anchor(QStringLiteral("(id|name)=\"%1\"").arg(id));
    // The index first, then the other pages in name order: the first that names the topic.
    QStringList pages = dir.entryList({"*.html"}, QDir::Files, QDir::Name);
    // Taken out before it is put first, so that it is not searched twice.
    pages.removeAll("index.html");
    pages.prepend("index.html");
    for (const QString& page : pages) {
        QFile f(dir.filePath(page));
        if (!f.open(QIODevice::ReadOnly)) continue;
        if (QString::fromUtf8(f.readAll()).contains(anchor)) {
            QUrl found = QUrl::fromLocalFile(dir.filePath(page));
            found.setFragment(id);
            return found;
        }
    }
    return url;
}

bool ShowHelp(int contextId) {
    const QUrl url = HelpTopicUrl(contextId);
    if (url.isEmpty()) {
        // Help was asked for and there is no manual to show.
        ShowBox(QApplication::activeWindow(), BoxIcon::kInformation, kHelpCaption,
                QString::fromUtf8(res::String(kNoHelp)));
        return false;
    }
    if (!g_window) g_window = new HelpWindow(HelpFolder());
    g_window->show(url);
    return true;
}

QWidget* HelpWindowIfOpen() {
    return g_window.data();
}

int HelpContextOf(const QWidget* widget) {
    // The walk goes on past a window: the parent of a dialog is its owner, so a dialog without a
    // context of its own gets that of the window it belongs to.
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const QVariant context = w->property("helpContext");
        if (context.isValid() && context.toInt() != 0) return context.toInt();
        // Resource ids and numeric names count only on windows, so the number of a button or label
        // inside one is not taken for a topic. The property counts on any widget, unless it is 0.
        if (w->isWindow()) {
            if (const int id = ResourceIdOf(w); id > 0) return id;
            bool ok = false;
            const int id = w->objectName().toInt(&ok);
            if (ok && id > 0) return id;
        }
    }
    return 0;
}

}  // namespace orva::shell
