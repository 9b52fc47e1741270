#include "platform/HelpViewer.h"

#include "platform/MessageBox.h"
#include "platform/ProgramInfo.h"

#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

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
        window() = w;
        browser() = b;
    }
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
