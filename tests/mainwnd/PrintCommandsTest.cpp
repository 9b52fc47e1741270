#include "dialogs/CDlgFontStyleKiji.h"
#include "page/PrintJob.h"
#include "page/PrintPageGeometry.h"
#include "platform/Cp932.h"
#include "platform/ProfileFile.h"
#include "tests/mainwnd/MainWindowFixture.h"
#include "tests/page/PdfProbe.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintEngine>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <QTransform>

#include <cups/cups.h>

#include <map>
#include <optional>

namespace {

// Dense ideographs that fill a cell's box with ink.
std::string denseText()
{
    return cp932::encode(QString(30, QChar(0x9B31)));
}

// The job options Qt's print dialog leaves for the print system, in the print engine (name and value in
// turn): its page list and odd/even page set land there.
const auto kSystemJobOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// What the print dialog is asked and what it answers: an output PDF, a range or all pages, and copies.
struct PrintAnswer
{
    bool accept = true;
    std::optional<std::pair<int, int>> range; // nothing: all pages
    int copies = 1;
    QString outputFile;
    QString printerName; // a queue of the print system instead of a file
    QStringList systemJobOptions; // as the dialog's page list and page set leave them
    std::optional<QMarginsF> marginsMm; // as set under the printer's properties
    bool leaveDevice = false; // the printer left as the dialog found it (no queue, no file chosen)
};

// The private scheduler scripts/test starts (scripts/print-queue); never the machine's own printers.
bool privateQueueAvailable()
{
    return qEnvironmentVariableIsSet("CUPS_SERVER") && qEnvironmentVariableIsSet("HIYOMI_CUPS_QUEUE");
}
#define SKIP_WITHOUT_PRIVATE_QUEUE()                                                                         \
    if (!privateQueueAvailable())                                                                            \
    GTEST_SKIP() << "needs the tests' own CUPS scheduler: eval \"$(scripts/print-queue start DIR && "        \
                    "scripts/print-queue env DIR)\""

class PrintCommandsTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_previous = printjob::setChoiceHandler([this](QPrinter &printer, const printjob::Request &r) {
            requests.push_back(r);
            presetRanges.push_back({ printer.fromPage(), printer.toPage() });
            if (answer.leaveDevice) {
            } else if (!answer.printerName.isEmpty()) {
                printer.setOutputFormat(QPrinter::NativeFormat);
                printer.setPrinterName(answer.printerName);
            } else {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(answer.outputFile);
            }
            printer.setPrintRange(answer.range ? QPrinter::PageRange : QPrinter::AllPages);
            if (answer.range)
                printer.setFromTo(answer.range->first, answer.range->second);
            printer.setCopyCount(answer.copies);
            if (answer.marginsMm)
                printer.setPageMargins(*answer.marginsMm, QPageLayout::Millimeter);
            if (!answer.systemJobOptions.isEmpty())
                printer.printEngine()->setProperty(kSystemJobOptions, answer.systemJobOptions);
            // The dialog could leave another paper; the command prints landscape A4 whatever it chose.
            printer.setPageOrientation(QPageLayout::Portrait);
            return answer.accept;
        });
        answer.outputFile = dir.file("out.pdf");
    }
    void TearDown() override
    {
        printjob::setChoiceHandler(std::move(m_previous));
        MainWindowTest::TearDown();
    }
    void ctrl(Qt::Key key)
    {
        QTest::keyPress(dlg.get(), Qt::Key_Control);
        QTest::keyPress(dlg.get(), key, Qt::ControlModifier);
        QTest::keyRelease(dlg.get(), Qt::Key_Control);
    }

    PrintAnswer answer;
    std::vector<printjob::Request> requests;
    std::vector<std::pair<int, int>> presetRanges;

private:
    printjob::ChoiceHandler m_previous;
};

// Ink in the box of a grid slot on a sheet printed at 100 dots per inch.
int inkInSlot(const QImage &sheet, int slot)
{
    const PrintPageGeometry g = printerGeometry();
    const QPoint corner = pdfprobe::frameCorner(sheet);
    if (corner.x() < 0)
        return -1;
    const PageBox &b = g.cells[static_cast<std::size_t>(slot)];
    const QRect box = QRect(b.left, b.top, b.width(), b.height())
                          .translated(corner - QPoint(g.page.left, g.page.top))
                          .adjusted(1, 1, -1, -1);
    return pdfprobe::inkIn(sheet, box);
}

} // namespace

TEST_F(PrintCommandsTest, CtrlPPrintsTheChosenPagesEachCopyInARow)
{
    // Page 2 is May 2026 (day 1 in slot 5): the 10th, in slot 14, carries a dense text.
    open("2026,05,10," + denseText() + ",\r\n");
    answer.range = { 2, 3 };
    answer.copies = 2;
    ctrl(Qt::Key_P);

    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].lastPage, 25416 - (12 * 2026 + 3)); // December 2117
    EXPECT_EQ(presetRanges[0], std::make_pair(1, 1));
    EXPECT_TRUE(rec.boxes.empty());
    const pdfprobe::Info info = pdfprobe::info(answer.outputFile);
    ASSERT_EQ(info.pages, 4);
    EXPECT_NEAR(info.width, 842, 1);
    EXPECT_NEAR(info.height, 595, 1);
    const int inkExpected[4] = { 1, 1, 0, 0 }; // May, May, June, June
    for (int sheet = 1; sheet <= 4; ++sheet) {
        const int ink = inkInSlot(pdfprobe::render(answer.outputFile, sheet), 14);
        ASSERT_GE(ink, 0) << sheet;
        if (inkExpected[sheet - 1])
            EXPECT_GT(ink, 1000) << sheet;
        else
            EXPECT_LT(ink, 5) << sheet;
    }
}

TEST_F(PrintCommandsTest, AllPagesPrintsTheShownMonthOnly)
{
    open("2026,04,20," + denseText() + ",\r\n");
    answer.copies = 1;
    dlg->OnPrintPage();
    EXPECT_EQ(pdfprobe::info(answer.outputFile).pages, 1);
    // April 2026: day 1 in slot 3, the 20th in slot 22.
    EXPECT_GT(inkInSlot(pdfprobe::render(answer.outputFile, 1), 22), 1000);
}

TEST_F(PrintCommandsTest, UnsavedTypingIsSavedBeforePrintingEvenWhenCancelled)
{
    open();
    typeAtEnd(dayCell(9), QStringLiteral("print"));
    ASSERT_EQ(dlg->m_dirty, 1);
    answer.accept = false;
    ctrl(Qt::Key_P);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(dlg->m_dirty, 0);
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2026,04,09,print"), std::string::npos);
    EXPECT_FALSE(QFile::exists(answer.outputFile));
}

TEST_F(PrintCommandsTest, FailuresAreReported)
{
    open();
    struct Case
    {
        QString outputFile;
        QString printerName;
        QString message;
    };
    const Case cases[] = {
        { dir.file("no/such/folder/out.pdf"), {}, QStringLiteral(u"プリンターが始動しません") },
    };
    for (const Case &c : cases) {
        rec.boxes.clear();
        answer.outputFile = c.outputFile;
        answer.printerName = c.printerName;
        dlg->OnPrintPage();
        ASSERT_EQ(rec.boxes.size(), 1u) << c.message.toStdString();
        EXPECT_EQ(rec.boxes[0].text, c.message);
        EXPECT_EQ(rec.boxes[0].buttons, msgbox::Buttons::Ok);
    }
}

namespace {

// Points the print system's client at a socket with no scheduler behind it, where there is no queue at all;
// the machine's own printers are never asked.
class NoPrintSystem
{
public:
    explicit NoPrintSystem(const QString &socket)
        : m_previous(qgetenv("CUPS_SERVER"))
        , m_hadPrevious(qEnvironmentVariableIsSet("CUPS_SERVER"))
    {
        qputenv("CUPS_SERVER", socket.toLocal8Bit());
        cupsSetServer(socket.toLocal8Bit().constData());
    }
    ~NoPrintSystem()
    {
        if (m_hadPrevious)
            qputenv("CUPS_SERVER", m_previous);
        else
            qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr); // read from the environment again
    }

private:
    QByteArray m_previous;
    bool m_hadPrevious;
};

} // namespace

TEST_F(PrintCommandsTest, WithoutAnyPrinterTheCommandSaysNoneIsConnected)
{
    open();
    const NoPrintSystem none(dir.file("no-scheduler.sock"));
    answer.leaveDevice = true;
    dlg->OnPrintPage();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, QStringLiteral(u"プリンタが接続されていません"));
    EXPECT_EQ(rec.boxes[0].buttons, msgbox::Buttons::Ok);
}

// Margins set under the printer's properties: the page keeps its place from the paper's corner, and the
// Saturday column and the memo row stay on the paper.
TEST_F(PrintCommandsTest, MarginsOfThePrinterNeitherMoveNorCutThePage)
{
    open();
    for (double mm : { 0.0, 25.0 }) {
        rec.boxes.clear();
        answer.marginsMm = QMarginsF(mm, mm, mm, mm);
        answer.outputFile = dir.file(QStringLiteral("margins%1.pdf").arg(mm));
        dlg->OnPrintPage();
        ASSERT_TRUE(rec.boxes.empty()) << mm;
        const QImage sheet = pdfprobe::render(answer.outputFile, 1);
        ASSERT_FALSE(sheet.isNull()) << mm;
        EXPECT_EQ(pdfprobe::frameCorner(sheet), QPoint(72, 53)) << mm;
        EXPECT_TRUE(pdfprobe::lineDown(sheet, 1079, 60, 745)) << mm << " Saturday column's right edge";
        EXPECT_TRUE(pdfprobe::lineAcross(sheet, 80, 1070, 752)) << mm << " memo row's bottom edge";
    }
}

TEST_F(PrintCommandsTest, PrintSettingsAreKeptForTheRunAndWrittenAtTheEnd)
{
    open();
    typeAtEnd(dayCell(9), QStringLiteral("x"));
    CDlgPrintSettei *settei = &dlg->printSetteiDialog();

    // OK takes the chosen mode; the page is not saved for it.
    QTimer::singleShot(0, settei, [settei] {
        EXPECT_TRUE(settei->modeRadio(3)->isChecked());
        settei->modeRadio(2)->click();
        settei->okButton()->click();
    });
    ctrl(Qt::Key_I);
    EXPECT_EQ(dlg->m_settings.HaishokuBango, 2);
    EXPECT_EQ(dlg->m_dirty, 1);

    // A font chosen and then the settings cancelled: nothing changes.
    QTimer::singleShot(0, settei, [settei] {
        QTimer::singleShot(0, settei, [] {
            if (auto *f = qobject_cast<CDlgFontStyleKiji *>(QApplication::activeModalWidget())) {
                f->sizeList()->setCurrentText(QStringLiteral("20"));
                f->accept();
            }
        });
        settei->fontButton()->click();
        EXPECT_EQ(settei->m_FontSize, 20);
        settei->modeRadio(0)->click();
        settei->cancelButton()->click();
    });
    ctrl(Qt::Key_I);
    EXPECT_EQ(dlg->m_settings.HaishokuBango, 2);
    EXPECT_EQ(dlg->m_settings.FontSize, 12);

    dlg->close();
    const ProfileFile ini(dir.file("Hiyomi.INI"));
    EXPECT_EQ(ini.readInt("Insatsu", "HaishokuBango", -1), 2);
    EXPECT_EQ(ini.readInt("Insatsu", "FontSize", -1), 12);
}

TEST_F(PrintCommandsTest, PreviewShowsCopiesAndItsPrintButtonStartsAtPageOne)
{
    writeIni("[Insatsu]\nHaishokuBango=0\n");
    open("2026,04,20,apr,\r\n");
    typeAtEnd(dayCell(21), QStringLiteral("typed"));
    CDlgPrintPreview *preview = &dlg->printPreviewDialog();
    QTimer::singleShot(0, preview, [preview, this] {
        EXPECT_EQ(preview->m_startYear, 2026);
        EXPECT_EQ(preview->m_startMonth, 3);
        EXPECT_EQ(preview->pageMax(), 1101);
        EXPECT_EQ(preview->m_records.count(), dlg->m_records.count());
        EXPECT_EQ(preview->m_colourSets.sets, dlg->m_settings.colours.months);
        EXPECT_EQ(cp932::decode(preview->m_printPage.m_printCellTexts[23]), QStringLiteral("typed"));
        preview->nextButton()->click();
        preview->nextButton()->click();
        preview->printButton()->click();
    });
    answer.range = { 1, 1 };
    ctrl(Qt::Key_M);
    EXPECT_EQ(dlg->m_dirty, 0); // saved before the preview opened
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(presetRanges[0], std::make_pair(1, 1));
    EXPECT_EQ(pdfprobe::info(answer.outputFile).pages, 1);

    // Closing the preview prints nothing.
    QTimer::singleShot(0, preview, [preview] { preview->closeButton()->click(); });
    ctrl(Qt::Key_M);
    EXPECT_EQ(requests.size(), 1u);
}

// The queues the print system refuses a job on, or holds it in: the user is told, and nothing is printed.
TEST_F(PrintCommandsTest, QueuesThatDoNotPrintAreReported)
{
    SKIP_WITHOUT_PRIVATE_QUEUE();
    open();
    struct Case
    {
        QString printerName;
        QString message;
    };
    const QString stopped
        = QStringLiteral(u"プリンタが停止しています。\n印刷はプリンタが再開されるまで待機します。"
                         u"プリンタの状態を確かめて、再開してください。");
    // A queue after cupsreject, and one after cupsdisable.
    const Case cases[] = {
        { QStringLiteral("HiyomiRejects"), QStringLiteral(u"プリンターが始動しません") },
        { QStringLiteral("HiyomiStopped"), stopped },
    };
    for (const Case &c : cases) {
        // Each of these queues has an output folder of its own beside the printing queue's.
        const QDir out(qEnvironmentVariable("HIYOMI_CUPS_PDF_DIR") + QLatin1Char('-') + c.printerName);
        ASSERT_TRUE(out.exists()) << out.path().toStdString();
        rec.boxes.clear();
        answer.printerName = c.printerName;
        dlg->OnPrintPage();
        ASSERT_EQ(rec.boxes.size(), 1u) << c.printerName.toStdString();
        EXPECT_EQ(rec.boxes[0].text, c.message);
        EXPECT_EQ(rec.boxes[0].buttons, msgbox::Buttons::Ok);
        QThread::msleep(500);
        EXPECT_EQ(out.entryList(QDir::Files), QStringList()) << c.printerName.toStdString();
    }
}

// The real dialog offers the choices the page loop honours, all pages or a range of months and copies, and
// not the page list or the odd/even page set that the print system would apply to our sheets, nor collated
// copies or reverse order, which the loop does not print; nor, under the printer's properties, pages per
// sheet, which would shrink and turn our pages.
TEST_F(PrintCommandsTest, PrintDialogOffersOnlyMonthRangesAndCopies)
{
    printjob::setChoiceHandler({});
    QPrinter printer(QPrinter::HighResolution);
    std::map<std::string, bool> hidden;
    const auto lookAtProperties = [&hidden] {
        QWidget *d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        for (const char *name : { "pagesPerSheetButtonGroup", "pagesPerSheetCombo", "pageSizeCombo" })
            if (QWidget *w = d->findChild<QWidget *>(QLatin1String(name)))
                hidden[name] = !w->isVisible();
        qobject_cast<QDialog *>(d)->reject();
    };
    const auto look = [&hidden, lookAtProperties] {
        QWidget *d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        for (const char *name : { "pagesRadioButton", "pagesLineEdit", "pageSetCombo", "pageSetLabel",
                 "printAll", "printRange", "from", "to", "copies", "collate", "reverse", "properties" })
            if (QWidget *w = d->findChild<QWidget *>(QLatin1String(name)))
                hidden[name] = w->isHidden();
        if (auto *properties = d->findChild<QPushButton *>(QStringLiteral("properties"))) {
            QTimer::singleShot(0, lookAtProperties);
            properties->click();
        }
        qobject_cast<QDialog *>(d)->reject();
    };
    // Looked at once the dialog runs and has settled.
    QTimer::singleShot(0, [look] { QTimer::singleShot(0, look); });
    EXPECT_FALSE(printjob::choosePrinter(printer, { 12, nullptr }));
    const std::map<std::string, bool> expected = { { "pagesRadioButton", true }, { "pagesLineEdit", true },
        { "pageSetCombo", true }, { "pageSetLabel", true }, { "printAll", false }, { "printRange", false },
        { "from", false }, { "to", false }, { "copies", false }, { "collate", true }, { "reverse", true },
        { "properties", false }, { "pagesPerSheetButtonGroup", true }, { "pagesPerSheetCombo", true },
        { "pageSizeCombo", false } };
    EXPECT_EQ(hidden, expected);
}

namespace {

// A month of 2026 by the one day that carries a dense text on the sheet: April 20 (slot 22), May 10 (slot
// 14), June 3 (slot 3); each of these slots is empty in the other two months.
int monthOnSheet(const QImage &sheet)
{
    const std::pair<int, int> marks[] = { { 4, 22 }, { 5, 14 }, { 6, 3 } };
    int month = 0;
    for (const auto &[m, slot] : marks) {
        if (inkInSlot(sheet, slot) > 1000)
            month = month ? -1 : m;
    }
    return month;
}

// A PDF sheet from the queue, turned upright: a printer takes a landscape page on the sheet as it lies in the
// tray, turned a quarter.
QImage uprightSheet(const QString &pdf, int sheet)
{
    const PrintPageGeometry g = printerGeometry();
    QImage img = pdfprobe::render(pdf, sheet);
    if (img.isNull() || pdfprobe::frameCorner(img).x() >= 0 || img.height() <= img.width())
        return img;
    for (int angle : { 90, -90 }) {
        const QImage turned = img.transformed(QTransform().rotate(angle));
        const QPoint c = pdfprobe::frameCorner(turned);
        const QPoint s = c - QPoint(g.page.left, g.page.top);
        if (c.x() >= 0 && pdfprobe::lineAcross(turned, s.x() + 72, s.x() + 1078, s.y() + 92))
            return turned;
    }
    return img;
}

// Waits, boundedly, for a complete new job file in the queue's output folder.
QString waitForJobFile(const QDir &out, const QStringList &before)
{
    const QString jobFiles = QStringLiteral("*job_*.pdf");
    QString pdf;
    qint64 lastSize = -1;
    const QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
        for (const QString &name : out.entryList({ jobFiles }, QDir::Files, QDir::Time))
            if (!before.contains(name)) {
                pdf = out.filePath(name);
                break;
            }
        if (!pdf.isEmpty()) {
            const qint64 size = QFileInfo(pdf).size();
            if (size > 0 && size == lastSize && pdfprobe::info(pdf).pages > 0)
                return pdf;
            lastSize = size;
        }
        QThread::msleep(300);
    }
    return pdf;
}

} // namespace

// Through the print system as users print: the tests' own CUPS queue, whose filters apply the job's page
// choices and copies to the sheets and write the result as a PDF. Copies or page choices left on the job
// would show here as extra, missing or wrong sheets.
TEST_F(PrintCommandsTest, CupsQueuePrintsExactlyTheChosenMonthsAndCopies)
{
    SKIP_WITHOUT_PRIVATE_QUEUE();
    const QString queue = qEnvironmentVariable("HIYOMI_CUPS_QUEUE");

    open("2026,04,20," + denseText() + ",\r\n2026,05,10," + denseText() + ",\r\n2026,06,03," + denseText()
        + ",\r\n");
    struct Case
    {
        std::pair<int, int> range;
        int copies;
        QStringList systemJobOptions; // as the dialog's page list and page set would leave them
        std::vector<int> months;
        double marginsMm; // set under the printer's properties
        const char *queue = nullptr; // another of the scheduler's queues
    };
    const Case cases[] = {
        { { 2, 3 }, 2, {}, { 5, 5, 6, 6 }, 0 },
        // Odd pages of 1-2 with two copies once gave April once and May once.
        { { 1, 2 }, 2, { "page-set", "odd" }, { 4, 4, 5, 5 }, 0 },
        // A page list once picked sheets, not months: "2,4" of April to June gave June alone.
        { { 1, 3 }, 1, { "page-ranges", "2,4", "page-set", "even" }, { 4, 5, 6 }, 0 },
        // Margins of 25 mm once moved the page an inch and cut its Saturday column and memo row.
        { { 1, 1 }, 1, {}, { 4 }, 25 },
        // Two pages a sheet under the printer's properties once put April and May on one sheet, each at half
        // size and turned.
        { { 1, 2 }, 1, { "number-up", "2", "number-up-layout", "btlr" }, { 4, 5 }, 0 },
        // So did a queue that puts two pages on a sheet by default.
        { { 1, 2 }, 1, {}, { 4, 5 }, 0, "HiyomiTwoUp" },
    };
    for (const Case &c : cases) {
        const std::string label = std::to_string(c.range.first) + "-" + std::to_string(c.range.second) + " x"
            + std::to_string(c.copies) + " " + c.systemJobOptions.join(' ').toStdString() + " margins "
            + std::to_string(c.marginsMm) + (c.queue ? std::string(" on ") + c.queue : std::string());
        const QDir out(c.queue
                ? qEnvironmentVariable("HIYOMI_CUPS_PDF_DIR") + QLatin1Char('-') + QLatin1String(c.queue)
                : qEnvironmentVariable("HIYOMI_CUPS_PDF_DIR"));
        const QStringList before = out.entryList(QDir::Files);
        rec.boxes.clear();
        answer.printerName = c.queue ? QString::fromLatin1(c.queue) : queue;
        answer.range = c.range;
        answer.copies = c.copies;
        answer.systemJobOptions = c.systemJobOptions;
        answer.marginsMm = QMarginsF(c.marginsMm, c.marginsMm, c.marginsMm, c.marginsMm);
        dlg->OnPrintPage();
        ASSERT_TRUE(rec.boxes.empty()) << label << ": queue " << answer.printerName.toStdString()
                                       << " not usable: " << rec.texts().join(' ').toStdString();
        const QString pdf = waitForJobFile(out, before);
        ASSERT_FALSE(pdf.isEmpty()) << label << ": no PDF in " << out.path().toStdString();

        // A4 paper, each sheet a whole page of the month asked for.
        const pdfprobe::Info info = pdfprobe::info(pdf);
        ASSERT_EQ(info.pages, static_cast<int>(c.months.size())) << label;
        EXPECT_NEAR(std::min(info.width, info.height), 595, 2) << label;
        EXPECT_NEAR(std::max(info.width, info.height), 842, 2) << label;
        const PrintPageGeometry g = printerGeometry();
        std::vector<int> months;
        for (int sheet = 1; sheet <= info.pages; ++sheet) {
            const QImage img = uprightSheet(pdf, sheet);
            const QPoint corner = pdfprobe::frameCorner(img);
            ASSERT_GE(corner.x(), 0) << label << " sheet " << sheet;
            const QPoint shift = corner - QPoint(g.page.left, g.page.top);
            EXPECT_TRUE(pdfprobe::lineAcross(img, shift.x() + 72, shift.x() + 1078, shift.y() + 92)) << sheet;
            EXPECT_TRUE(pdfprobe::lineAcross(img, shift.x() + 72, shift.x() + 1078, shift.y() + 650))
                << sheet;
            EXPECT_TRUE(pdfprobe::lineDown(img, shift.x() + 360, shift.y() + 93, shift.y() + 750)) << sheet;
            EXPECT_TRUE(pdfprobe::lineAcross(img, shift.x() + 80, shift.x() + 1070, shift.y() + 752))
                << label << " sheet " << sheet << ": the memo row's bottom edge";
            months.push_back(monthOnSheet(img));
        }
        EXPECT_EQ(months, c.months) << label;
    }
}
