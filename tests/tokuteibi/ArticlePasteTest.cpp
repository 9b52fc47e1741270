#include "tokuteibi/CDlgTokuteibi.h"

#include "platform/InertTextEdit.h"
#include "records/DataFileLoader.h"

#include "tests/common/FifoWatch.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <sys/stat.h>

// Text offered first as markdown (as some editors copy it) can name an image; an article field takes the
// plain text and reads no file. The FIFO's write end is opened and closed again while the test runs, so a
// field that did open it for reading would see the end of the data instead of waiting for good.
TEST(TokuteibiArticle, PastedMarkdownWithAnImageReadsNoNamedFile)
{
    TempDir dir;
    MessageRecorder boxes;
    const QString fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    FifoWatch watch(fifo);

    CDlgTokuteibi dlg;
    dlg.m_appFolder = dir.path();
    dlg.show();
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("text/markdown"),
        QStringLiteral("hello ![x](%1)").arg(QUrl::fromLocalFile(fifo).toString()).toUtf8());
    mime->setText(QStringLiteral("hello"));
    QApplication::clipboard()->setMimeData(mime);
    QTextEdit *field = dlg.dateArticle();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    field->viewport()->repaint();
    dlg.hide();
    EXPECT_EQ(watch.opens(), 0);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("hello"));
}

// An article is saved in the data file: a paste it could never hold is refused before it is parsed, and the
// field keeps what it had.
TEST(TokuteibiArticle, APasteTooLargeForTheDataFileIsRefused)
{
    TempDir dir;
    MessageRecorder boxes;
    CDlgTokuteibi dlg;
    dlg.m_appFolder = dir.path();
    dlg.show();
    auto *mime = new QMimeData;
    mime->setText(QString(static_cast<qsizetype>(kMaxDataFileBytes) + 1, QLatin1Char('a')));
    QApplication::clipboard()->setMimeData(mime);
    QTextEdit *field = dlg.dateArticle();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    dlg.hide();
    EXPECT_EQ(field->toPlainText(), QString());
    EXPECT_EQ(boxes.texts(), QStringList { InertTextEdit::pasteTooLargeText(kMaxDataFileBytes) });
}
