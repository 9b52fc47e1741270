#include "tests/mainwnd/MainWindowFixture.h"

#include "mainwnd/CDlgYokugetsu.h"
#include "platform/InertTextEdit.h"
#include "records/DataFileLoader.h"
#include "tests/common/FifoWatch.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class CellPasteTest : public MainWindowTest
{
protected:
    void openRich()
    {
        writeIni("[Settings]\nYokugetsu=1\nRichMode=1\n");
        dir.writeBytes("Hiyomi.hyrc", std::string(words::kRichHeader) + "0\r\n");
        open();
        ASSERT_NE(dlg->m_pYokugetsu, nullptr);
        dlg->m_pYokugetsu->OnTimer(CDlgYokugetsu::TIMER_CELLS_READY);
    }
    // Day 3 of the next-month window (May 2026 starts on a Friday, slot 5).
    QTextEdit *nextDay(int day)
    {
        return dlg->m_pYokugetsu->cell(dlg->m_pYokugetsu->m_page.m_firstColumn + day - 1);
    }

    static void putOnClipboard(const QString &html, const QString &text)
    {
        auto *mime = new QMimeData;
        mime->setHtml(html);
        mime->setText(text);
        QApplication::clipboard()->setMimeData(mime);
    }
    static void pressCtrlV(QTextEdit *c)
    {
        c->setFocus();
        c->moveCursor(QTextCursor::End);
        QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier);
        QApplication::processEvents(); // a layout or a repaint that would ask for the image
        c->viewport()->repaint();
    }
};

// Text copied from a web page can carry an image that names a local file; a cell takes the text and its
// formats and never reads the file: a FIFO would block the window for good, /dev/zero would never end.
TEST_F(CellPasteTest, HtmlWithAnImagePastedIntoACellKeepsTheTextAndReadsNoNamedFile)
{
    const QString fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0) << errno;
    FifoWatch watch(fifo); // for the whole test: a cell that read the FIFO again later would wait for good
    openRich();
    struct Case
    {
        const char *what;
        QTextEdit *cell;
        QString image;
    };
    const Case cases[] = {
        { "main window, FIFO", dayCell(6), fifo },
        { "main window, /dev/zero", dayCell(7), QStringLiteral("/dev/zero") },
        { "next-month window, FIFO", nextDay(3), fifo },
        { "next-month window, /dev/zero", nextDay(4), QStringLiteral("/dev/zero") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString url = QUrl::fromLocalFile(c.image).toString();
        putOnClipboard(QStringLiteral("<p>hello <b>bold</b> <img src=\"%1\"> world</p>").arg(url),
            QStringLiteral("hello bold  world"));
        pressCtrlV(c.cell);
        EXPECT_EQ(watch.opens(), 0);
        EXPECT_EQ(c.cell->toPlainText(), QStringLiteral("hello bold  world"));
        QTextCursor probe(c.cell->document());
        probe.setPosition(8);
        EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
    }
    EXPECT_EQ(dlg->m_dirty, 1);
    QTest::keyClick(dayCell(20), Qt::Key_F5);
    const std::string saved = dir.readBytes("Hiyomi.hyrc");
    for (const char *date : { "2026,04,06", "2026,04,07", "2026,05,03", "2026,05,04" }) {
        const std::string row = std::string(date) + ",hello bold  world,,{\\rtf";
        EXPECT_NE(saved.find(row), std::string::npos) << row << "\n" << saved;
    }
    EXPECT_NE(saved.find("\\b"), std::string::npos);
}

// A paste that could never be saved (the data file holds kMaxDataFileBytes at most, and every character
// takes at least a byte) is refused before it is parsed: a 22 MB web page held the window for over a minute
// and took gigabytes. The box says so, and the cell keeps what it had.
TEST_F(CellPasteTest, APasteTooLargeForTheDataFileIsRefusedBeforeItIsParsed)
{
    openRich();
    const QString many(static_cast<qsizetype>(kMaxDataFileBytes) + 1, QLatin1Char('a'));
    struct Case
    {
        const char *what;
        QTextEdit *cell;
        QString html; // empty: plain text only
        QString text;
    };
    const Case cases[] = {
        { "rich cell, HTML larger than the file", dayCell(6),
            QStringLiteral("<p>") + many + QStringLiteral("</p>"), QStringLiteral("x") },
        { "rich cell, text larger than the file", nextDay(3), QStringLiteral("<p>x</p>"), many },
        { "plain text larger than the file", dayCell(7), QString(), many },
        // What the cell holds counts: 1 character more than the file holds.
        { "cell already holding text", dayCell(8), QString(),
            QString(static_cast<qsizetype>(kMaxDataFileBytes) - 3, QLatin1Char('b')) },
    };
    QTest::keyClicks(dayCell(8), QStringLiteral("abcd"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = c.cell->toPlainText();
        rec.boxes.clear();
        auto *mime = new QMimeData;
        if (!c.html.isEmpty())
            mime->setHtml(c.html);
        mime->setText(c.text);
        QApplication::clipboard()->setMimeData(mime);
        pressCtrlV(c.cell);
        EXPECT_EQ(c.cell->toPlainText(), before);
        EXPECT_EQ(rec.texts(), QStringList { InertTextEdit::pasteTooLargeText(kMaxDataFileBytes) });
    }
    EXPECT_EQ(InertTextEdit::pasteTooLargeText(kMaxDataFileBytes),
        QStringLiteral(u"貼り付ける文字が多すぎるので、貼り付けませんでした。\n"
                       u"（データファイルに保存できるのは、全部で6,400,000バイトまでです）\n\n"
                       u"文字を減らしてコピーし直してから、もう一度貼り付けてください。"));
}

} // namespace
