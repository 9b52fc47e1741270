#include "tests/mainwnd/MainWindowFixture.h"

#include "mainwnd/CDlgYokugetsu.h"
#include "platform/InertTextEdit.h"
#include "records/DataFileLoader.h"
#include "tests/common/FifoWatch.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTextFrame>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ends the run when the window's thread is still busy long past any budget, so a paste that holds it (a
// parse of minutes) fails the test instead of holding the whole run.
class Watchdog
{
public:
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
                std::fprintf(stderr, "The window's thread was still busy after %d s\n", int(limit.count()));
                std::abort();
            }
        })
    { }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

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

    void reopen()
    {
        dlg.reset();
        dlg = std::make_unique<CHiyomiDlg>();
        dlg->show();
        ready();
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

// A paste is counted in the bytes its text takes in the data file, as Shift-JIS and in rich mode as RTF too,
// before anything is parsed: 5.5 million characters of HTML source are under the file's 6.4 million bytes,
// but their 1.3 million kanji take 13 million (2 bytes each in Shift-JIS, 8 in RTF). Parsing them held the
// window for 24 seconds, for text no save could ever write. The refusal comes at once.
TEST_F(CellPasteTest, AnHtmlPasteWhoseTextCannotFitTheFileIsRefusedWithoutHoldingTheWindow)
{
    openRich();
    QString html = QStringLiteral("<html><body>");
    const QString kanji = QStringLiteral(u"今日は晴れて気温も上昇");
    for (int i = 0; html.size() < 5'500'000; ++i) {
        if (i % 20 == 0)
            html += QStringLiteral("<p>");
        html += QStringLiteral("<span style=\"color:#000\">") + kanji + QStringLiteral("</span>");
    }
    ASSERT_LT(html.size(), kMaxDataFileBytes);
    putOnClipboard(html, QStringLiteral("x"));
    QTextEdit *c = dayCell(6);
    rec.boxes.clear();
    QElapsedTimer busy;
    {
        Watchdog watchdog(std::chrono::seconds(60));
        busy.start();
        pressCtrlV(c);
    }
    // The count is one pass over the source; the parse it spares took 15 to 24 s. The bound leaves room for
    // a sanitizer build on a machine busy with other tests.
    EXPECT_LT(busy.elapsed(), 5000) << "the window's thread was busy for " << busy.elapsed() << " ms";
    EXPECT_EQ(rec.texts(), QStringList { InertTextEdit::pasteTooLargeText(kMaxDataFileBytes) });
    EXPECT_TRUE(c->toPlainText().isEmpty());
    EXPECT_EQ(dlg->m_dirty, 0);
}

// The rest of the file counts too: the rows of other months stay in the file beside what is pasted. Rows of
// the months the windows show come back from their cells and do not count.
TEST_F(CellPasteTest, APasteThatCannotFitBesideTheRestOfTheFileIsRefused)
{
    struct Case
    {
        const char *what;
        const char *bigRowDate; // the row that fills the file up to about 1,000 bytes short of its limit
        int pasted; // characters
        bool nextMonthWindow;
        bool refused;
        bool nextMonthWindowShown = true;
    };
    // The rows of the months the windows show come back from their cells: what the other cells hold counts
    // as the rows do.
    const Case cases[] = {
        { "fits beside a full March", "2026,03,01", 500, false, false },
        // The new row takes its date and line end besides the text.
        { "fits beside a full March with its row", "2026,03,01", 980, false, false },
        { "fits beside a full March but for its row's date and line end", "2026,03,01", 990, false, true },
        { "too long beside a full March", "2026,03,01", 1500, false, true },
        { "too long beside a full March, in the next-month window", "2026,03,01", 1500, true, true },
        { "fits beside a full April day of the page", "2026,04,20", 500, false, false },
        { "too long beside a full April day of the page", "2026,04,20", 1500, false, true },
        { "too long beside a full day of the next-month window", "2026,05,10", 1500, false, true },
        { "too long beside a full April day, in the next-month window", "2026,04,20", 1500, true, true },
        { "too long beside a full May with no next-month window", "2026,05,10", 1500, false, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dlg.reset();
        writeIni(c.nextMonthWindowShown ? "[Settings]\nYokugetsu=1\n" : "[Settings]\nYokugetsu=0\n");
        std::string row = std::string(c.bigRowDate) + ",";
        // Lines of text, as an article holds them: a cell lays out only the lines it shows.
        const std::size_t article
            = static_cast<std::size_t>(kMaxDataFileBytes) - 1000 - plainFile("").size() - row.size() - 3;
        while (row.size() < 11 + article)
            row += std::string(97, 'z') + ":::";
        row.resize(11 + article);
        row += ",\r\n";
        dir.writeBytes("Hiyomi.CSV", plainFile(row));
        open();
        ASSERT_EQ(dlg->m_pYokugetsu != nullptr, c.nextMonthWindowShown);
        if (dlg->m_pYokugetsu)
            dlg->m_pYokugetsu->OnTimer(CDlgYokugetsu::TIMER_CELLS_READY);
        QTextEdit *cell = c.nextMonthWindow ? nextDay(3) : dayCell(6);
        rec.boxes.clear();
        auto *mime = new QMimeData;
        mime->setText(QString(c.pasted, QLatin1Char('p')));
        QApplication::clipboard()->setMimeData(mime);
        pressCtrlV(cell);
        EXPECT_EQ(cell->toPlainText().size(), c.refused ? 0 : c.pasted);
        EXPECT_EQ(!rec.texts().isEmpty(), c.refused) << rec.texts().join(u'|').toStdString();
    }
}

// What a cell shows is what it keeps: pasted HTML that the data file cannot hold as it stands (a table, a
// heading's size, a list, a highlight, a superscript) is turned into what the file keeps at the paste, so
// the cell reads the same before a save and after it. A table becomes a line a row, its cells apart by tabs,
// with no empty line above it.
// A NUL in text another program put on the clipboard is left out at the paste, so the cell shows what the
// file keeps.
TEST_F(CellPasteTest, ANulInPastedTextIsLeftOutAtThePaste)
{
    open();
    putOnClipboard(QString(), QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
    pressCtrlV(dayCell(6));
    EXPECT_EQ(dayCell(6)->toPlainText(), QStringLiteral("abcd"));
    QTest::keyClick(dayCell(20), Qt::Key_F5);
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find(",06,abcd\r\n"), std::string::npos);
}

TEST_F(CellPasteTest, PastedHtmlShowsFromThePasteOnWhatTheFileKeeps)
{
    struct Case
    {
        const char *what;
        int day;
        QString html;
        QString text;
    };
    const Case cases[] = {
        { "a table", 6,
            QStringLiteral(u"<table border=1><tr><td>月</td><td>火</td></tr>"
                           u"<tr><td>晴れ</td><td><b>雨</b></td></tr></table>"),
            QStringLiteral(u"月\t火\n晴れ\t雨") },
        { "a table among paragraphs", 7,
            QStringLiteral(u"<p>前</p><table><tr><td>一</td><td colspan=2>二</td></tr><tr><td>三</td>"
                           u"<td><p>四</p><p>五</p></td><td>六</td></tr></table><p>後</p>"),
            QStringLiteral(u"前\n一\t二\n三\t四 五\t六\n後") },
        { "what the file keeps no format for", 8,
            QStringLiteral(u"<h1 align=center>見出し</h1><ul><li>一</li><li>二</li></ul>"
                           u"<p style=\"margin-left:40px\"><span style=\"background:yellow\">黄</span>"
                           u"<sup>上</sup><font color=red>赤</font></p>"),
            QStringLiteral(u"見出し\n一\n二\n黄上赤") },
    };
    openRich();
    std::vector<QString> shownBefore;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        putOnClipboard(c.html, QStringLiteral("x"));
        pressCtrlV(dayCell(c.day));
        EXPECT_EQ(dayCell(c.day)->toPlainText(), c.text);
        EXPECT_TRUE(dayCell(c.day)->document()->rootFrame()->childFrames().isEmpty());
        shownBefore.push_back(dayCell(c.day)->document()->toHtml());
    }
    QTest::keyClick(dayCell(20), Qt::Key_F5);
    reopen();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(dayCell(cases[i].day)->toPlainText(), cases[i].text);
        EXPECT_EQ(dayCell(cases[i].day)->document()->toHtml(), shownBefore[i]);
    }
}

// A program that puts only RTF on the clipboard (a word processor's copy) pastes into a rich cell as a rich
// field takes it: its text and formats, shown as the file keeps them; its picture left out. RTF larger than
// the file can hold is refused before it is read.
TEST_F(CellPasteTest, RtfAloneOnTheClipboardPastesIntoARichCell)
{
    const auto putRtf = [](const QByteArray &rtf, const char *type) {
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(type), rtf);
        QApplication::clipboard()->setMimeData(mime);
    };
    openRich();
    putRtf(
        "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fnil\\fcharset128 Arial;}}\\pard\\f0 plain \\b bold\\b0 "
        "\\'93\\'fa{\\pict\\pngblip 89504e47}\\par}",
        "text/rtf");
    pressCtrlV(dayCell(6));
    EXPECT_EQ(dayCell(6)->toPlainText(), QStringLiteral(u"plain bold日"));
    QTextCursor at(dayCell(6)->document());
    at.setPosition(8);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    const QString shown = dayCell(6)->document()->toHtml();

    putRtf("{\\rtf1\\ansi second\\par}", "application/rtf");
    pressCtrlV(dayCell(7));
    EXPECT_EQ(dayCell(7)->toPlainText(), QStringLiteral("second"));

    rec.boxes.clear();
    putRtf("{\\rtf1\\ansi " + QByteArray(static_cast<qsizetype>(kMaxDataFileBytes), 'w') + "}", "text/rtf");
    pressCtrlV(dayCell(9));
    EXPECT_TRUE(dayCell(9)->toPlainText().isEmpty());
    EXPECT_EQ(rec.texts(), QStringList { InertTextEdit::pasteTooLargeText(kMaxDataFileBytes) });

    QTest::keyClick(dayCell(20), Qt::Key_F5);
    reopen();
    EXPECT_EQ(dayCell(6)->document()->toHtml(), shown);
    EXPECT_EQ(dayCell(7)->toPlainText(), QStringLiteral("second"));
}

} // namespace
