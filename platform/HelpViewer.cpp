#include "platform/HelpViewer.h"

#include "platform/MessageBox.h"
#include "platform/ProgramInfo.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace helpviewer {
namespace {

QPointer<QWidget> &window()
{
    static QPointer<QWidget> w;
    return w;
}

QPointer<QTextBrowser> &browser()
{
    static QPointer<QTextBrowser> b;
    return b;
}

// Only plain file names of our own pages are shown: nothing that could walk out of the help folder.
bool isPageName(const QString &page)
{
    return !page.isEmpty() && !page.contains(QLatin1Char('/')) && !page.contains(QLatin1Char('\\'))
        && page != QLatin1String("..") && page != QLatin1String(".");
}

// A modal dialog blocks every window but its own: help asked for from a dialog is made a window of
// that dialog, so it takes the wheel, clicks and keys while the dialog stays open. It is not the
// dialog's child, so it outlives the dialog; a dialog that goes simply leaves it on its own again.
void attachToModalDialog(QWidget *help)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal == help)
        return;
    help->winId();
    QWindow *helpWindow = help->windowHandle();
    QWindow *dialogWindow = modal ? modal->window()->windowHandle() : nullptr;
    if (helpWindow && helpWindow->transientParent() != dialogWindow)
        helpWindow->setTransientParent(dialogWindow);
}

} // namespace

void showHelpTopic(const QString &page, const QString &anchor)
{
    const QString path = programinfo::programFolder() + QStringLiteral("/help/") + page;
    if (!isPageName(page) || !QFileInfo(path).isFile()) {
        msgbox::show(QStringLiteral(u"ヘルプのページが見つかりません。\n%1").arg(path));
        return;
    }
    if (!window()) {
        auto *w = new QWidget(nullptr, Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle(QStringLiteral(u"ヘルプ"));
        auto *b = new QTextBrowser(w);
        b->setOpenExternalLinks(true);
        auto *layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(b);
        w->resize(560, 480);
        QObject::connect(b, &QTextBrowser::sourceChanged, w, [w, b] {
            const QString title = b->documentTitle();
            w->setWindowTitle(
                title.isEmpty() ? QStringLiteral(u"ヘルプ") : title + QStringLiteral(u" - ヘルプ"));
        });
        // The page takes the keys at once: Page Down and the arrows scroll it.
        b->setFocus();
        window() = w;
        browser() = b;
    }
    attachToModalDialog(window());
    QUrl url = QUrl::fromLocalFile(path);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    browser()->setSource(url);
    if (!anchor.isEmpty())
        browser()->scrollToAnchor(anchor);
    window()->show();
    window()->raise();
    window()->activateWindow();
}

QTextBrowser *currentViewer()
{
    return browser().data();
}

} // namespace helpviewer
