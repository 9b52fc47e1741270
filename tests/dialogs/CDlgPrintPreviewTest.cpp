#include "dialogs/CDlgPrintPreview.h"
#include "page/PrintPagePainter.h"
#include "platform/Composition.h"
#include "platform/FontSubstitutes.h"
#include "tests/common/DarkPalette.h"
#include "tests/common/MessageRecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kBeforeStart = QStringLiteral(u"カレンダー表示年月より以前のページは印刷できません。\n\n"
                                            u"カレンダー表示年月を変更して、やりなおしてください。");
const QString kAfterLast = QStringLiteral(u"2117年（令和99年）より先は印刷できません。");

// Colour sets told apart by their backgrounds.
ColourSets backgroundSets()
{
    ColourSets s;
    for (int i = 0; i < 4; ++i)
        s[i].background = 0x101010u * static_cast<COLORREF>(i + 1);
    return s;
}

class CDlgPrintPreviewTest : public ::testing::Test
{
protected:
    // Opens the preview as the main window does, showing year/month (0-based) at scale 1.
    CDlgPrintPreview &open(int year, int month, int monthOffset = 0, int mode = 3)
    {
        installFontSubstitutes();
        d = std::make_unique<CDlgPrintPreview>();
        d->m_startYear = year;
        d->m_startMonth = month;
        d->m_monthOffset = monthOffset;
        d->m_pageLimit = 25416 - (12 * year + month);
        d->m_zoom = 1.0;
        d->m_restoredWidth = 800;
        d->m_restoredHeight = 600;
        d->m_HaishokuBango = mode;
        d->m_colourSets = backgroundSets();
        d->OnInitDialog();
        d->show();
        return *d;
    }
    void typeInto(QLineEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        else
            QTest::keyClicks(e, text);
    }
    int shown() const { return d->m_pageYear * 100 + d->m_pageMonth + 1; }
    int printed() const { return d->m_printPage.m_printYear * 100 + d->m_printPage.m_printMonth + 1; }

    MessageRecorder rec;
    std::unique_ptr<CDlgPrintPreview> d;
};

} // namespace

TEST_F(CDlgPrintPreviewTest, OpensOnTheShownMonthWithItsLimits)
{
    open(2117, 11);
    EXPECT_EQ(d->pageMax(), 1);
    EXPECT_EQ(d->yearMin(), 2117);
    EXPECT_EQ(d->yearMax(), 2117);
    EXPECT_EQ(printed(), 211712);
    EXPECT_EQ(d->windowTitle(), QStringLiteral(u"ヒヨミ！ - 印刷プレビュー"));
    EXPECT_TRUE(d->isMaximized());
    EXPECT_FALSE(d->prevButton()->isEnabled());
    // At scale 1 the picture is zoomed to 0.8, and the window cannot be made smaller than 480 by 352.
    EXPECT_DOUBLE_EQ(d->m_zoom, 0.8);
    EXPECT_EQ(d->minimumSize(), QSize(480, 352));
    EXPECT_EQ(d->horizontalBar()->maximum(), 660);
    EXPECT_EQ(d->verticalBar()->maximum(), 480);

    open(2024, 2);
    EXPECT_EQ(d->pageMax(), 1126);
    EXPECT_EQ(d->pageEdit()->text(), QStringLiteral("1"));
    EXPECT_EQ(d->yearEdit()->text(), QStringLiteral("2024"));
    EXPECT_EQ(d->monthCombo()->currentText(), QStringLiteral("03"));
}

TEST_F(CDlgPrintPreviewTest, TypedPageNumbers)
{
    open(2024, 2);
    struct Case
    {
        QString typed;
        int shown;
        int page;
    };
    const Case cases[] = {
        { QStringLiteral("14"), 202504, 14 },
        { QStringLiteral("1000"), 210706, 1000 }, // a page from 1000 up is read as it stands
        { QStringLiteral("1126"), 211712, 1126 },
        { QStringLiteral("2000"), 211712, 1126 }, // beyond the last page: December 2117
        { QString(), 211712, 1126 }, // cleared: December 2117
        { QStringLiteral("0"), 211712, 1126 },
        { QStringLiteral("99999"), 211712, 1126 },
        { QStringLiteral("1"), 202403, 1 },
    };
    for (const Case &c : cases) {
        typeInto(d->pageEdit(), c.typed);
        EXPECT_EQ(shown(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(printed(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(d->m_page, c.page) << c.typed.toStdString();
        EXPECT_EQ(d->yearEdit()->text().toInt(), c.shown / 100);
        EXPECT_EQ(d->monthCombo()->currentIndex(), c.shown % 100 - 1);
        EXPECT_EQ(d->prevButton()->isEnabled(), c.page != 1);
    }
}

TEST_F(CDlgPrintPreviewTest, PageButtonsAndArrows)
{
    open(2024, 2);
    EXPECT_FALSE(d->prevButton()->isEnabled());
    d->nextButton()->click();
    EXPECT_EQ(shown(), 202404);
    EXPECT_EQ(d->pageEdit()->text(), QStringLiteral("2"));
    EXPECT_TRUE(d->prevButton()->isEnabled());
    d->prevButton()->click();
    EXPECT_EQ(shown(), 202403);
    EXPECT_FALSE(d->prevButton()->isEnabled());

    d->pageUp()->click();
    d->pageUp()->click();
    EXPECT_EQ(shown(), 202405);
    d->yearUp()->click();
    EXPECT_EQ(shown(), 202505);
    EXPECT_EQ(d->m_page, 15);

    // The last page cannot be passed.
    typeInto(d->pageEdit(), QStringLiteral("1126"));
    d->nextButton()->click();
    d->pageUp()->click();
    EXPECT_EQ(d->m_page, 1126);
    EXPECT_EQ(shown(), 211712);
}

// A page number being composed through an input method, then an arrow, which takes no focus: the arrow
// steps from the page typed.
TEST_F(CDlgPrintPreviewTest, AnArrowStepsFromThePageBeingComposed)
{
    open(2024, 2);
    typeInto(d->pageEdit(), QString()); // the input method's text replaces the selection
    QLineEdit *edit = d->pageEdit();
    composition::setCommitHandler([edit] {
        QInputMethodEvent e;
        e.setCommitString(QStringLiteral(u"５"));
        QApplication::sendEvent(edit, &e);
    });
    d->pageUp()->click();
    composition::setCommitHandler({});
    EXPECT_EQ(d->m_page, 6);
    EXPECT_EQ(shown(), 202408);
}

TEST_F(CDlgPrintPreviewTest, MonthsAndYearsBeforeTheStartAreRefused)
{
    open(2024, 2);
    // January of the start year: refused, back to page 1.
    d->monthCombo()->setCurrentIndex(0);
    EXPECT_EQ(rec.texts(), QStringList { kBeforeStart });
    EXPECT_EQ(d->m_page, 1);
    EXPECT_EQ(shown(), 202403);
    EXPECT_EQ(d->monthCombo()->currentIndex(), 2);

    // The same month a year later is accepted.
    rec.boxes.clear();
    typeInto(d->yearEdit(), QStringLiteral("2025"));
    EXPECT_EQ(shown(), 202503);
    d->monthCombo()->setCurrentIndex(0);
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_EQ(shown(), 202501);
    EXPECT_EQ(d->m_page, 11);
    EXPECT_EQ(d->pageEdit()->text(), QStringLiteral("11"));

    // A year before the start shows the start month; so does a cleared year once the field is left.
    typeInto(d->yearEdit(), QStringLiteral("2020"));
    EXPECT_EQ(shown(), 202403);
    typeInto(d->yearEdit(), QStringLiteral("2030"));
    typeInto(d->yearEdit(), QString());
    EXPECT_EQ(shown(), 203003);
    QTest::keyClick(d->yearEdit(), Qt::Key_Return);
    EXPECT_EQ(shown(), 202403);
    EXPECT_EQ(d->m_page, 1);
    EXPECT_EQ(d->yearEdit()->text(), QStringLiteral("2024"));
}

TEST_F(CDlgPrintPreviewTest, PrintRefusesWhatCannotBePrinted)
{
    open(2024, 2);
    typeInto(d->yearEdit(), QStringLiteral("2150"));
    EXPECT_EQ(shown(), 215003);
    EXPECT_EQ(printed(), 215003);
    d->printButton()->click();
    EXPECT_EQ(rec.texts(), QStringList { kAfterLast });
    EXPECT_TRUE(d->isVisible());

    rec.boxes.clear();
    typeInto(d->yearEdit(), QStringLiteral("2030"));
    d->printButton()->click();
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->m_page, 73);
    EXPECT_EQ(d->m_pageYear, 2030);
}

TEST_F(CDlgPrintPreviewTest, ColoursFollowThePageShown)
{
    // The main window shows last month (offset -1): page 1 is a past month, page 2 this month.
    open(2024, 2, -1, 0);
    const ColourSets sets = backgroundSets();
    auto background = [&] { return d->m_printPage.m_printColours.background; };
    EXPECT_EQ(background(), sets[ColourSets::Sengetsu].background);
    d->nextButton()->click();
    EXPECT_EQ(background(), sets[ColourSets::Kongetsu].background);
    d->monthCombo()->setCurrentIndex(4); // May: next month
    EXPECT_EQ(background(), sets[ColourSets::Raigetsu].background);
    typeInto(d->yearEdit(), QStringLiteral("2030"));
    EXPECT_EQ(background(), sets[ColourSets::Saraigetsu].background);
    typeInto(d->pageEdit(), QStringLiteral("2000"));
    EXPECT_EQ(background(), sets[ColourSets::Saraigetsu].background);
    typeInto(d->pageEdit(), QStringLiteral("1"));
    EXPECT_EQ(background(), sets[ColourSets::Sengetsu].background);
}

// The control band is light grey whatever the desktop's colours; its labels stay dark on it under a dark
// theme.
TEST_F(CDlgPrintPreviewTest, TheBandsLabelsAreSeenUnderADarkDesktopTheme)
{
    const DarkPalette dark;
    open(2024, 2);
    const QList<QLabel *> labels = d->findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 4);
    for (QLabel *l : labels)
        EXPECT_GT(darkPixels(d.get(), l->geometry()), 10) << l->text().toStdString();
}

TEST_F(CDlgPrintPreviewTest, ScrollingMovesThePictureByWhatTheBarMoved)
{
    open(2024, 2);
    QScrollBar *h = d->horizontalBar();
    QScrollBar *v = d->verticalBar();
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    v->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(d->m_scrollX, 13);
    EXPECT_EQ(d->m_scrollY, 300);

    // At the end of the range a further step moves neither the bar nor the picture.
    h->setValue(h->maximum());
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(h->value(), 660);
    EXPECT_EQ(d->m_scrollX, 660);
    v->setValue(475);
    v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(v->value(), 480);
    EXPECT_EQ(d->m_scrollY, 480);

    // The paper's left edge is where the scroll position puts it; the band stays on top.
    h->setValue(20);
    v->setValue(0);
    const QImage img = d->grab().toImage();
    const PreviewGeometry &g = d->m_geometry;
    const int y = g.paper.top + 20;
    EXPECT_EQ(img.pixel(g.paper.left - 20 + 1, y), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(g.paper.left - 20 - 2, y), toQColor(kPreviewSurroundColour).rgb());
    EXPECT_EQ(img.pixel(d->m_clientRect.width() - 5, 31), toQColor(kPreviewBandColour).rgb());
}

// The page and year fields are up-downs: the arrow keys step them within their ranges, as their arrows do.
TEST_F(CDlgPrintPreviewTest, ArrowKeysStepThePageAndTheYear)
{
    open(2024, 2);
    struct Case
    {
        QLineEdit *(CDlgPrintPreview::*field)() const;
        Qt::Key key;
        int shown;
        int page;
    };
    const Case cases[] = {
        { &CDlgPrintPreview::pageEdit, Qt::Key_Down, 202403, 1 }, // page 1 is the lowest
        { &CDlgPrintPreview::pageEdit, Qt::Key_Up, 202404, 2 },
        { &CDlgPrintPreview::pageEdit, Qt::Key_Up, 202405, 3 },
        { &CDlgPrintPreview::yearEdit, Qt::Key_Up, 202505, 15 },
        { &CDlgPrintPreview::yearEdit, Qt::Key_Down, 202405, 3 },
        { &CDlgPrintPreview::yearEdit, Qt::Key_Down, 202405, 3 }, // the start year is the lowest
        { &CDlgPrintPreview::pageEdit, Qt::Key_Down, 202404, 2 },
    };
    for (const Case &c : cases) {
        QLineEdit *field = (d.get()->*c.field)();
        field->setFocus();
        QTest::keyClick(field, c.key);
        EXPECT_EQ(shown(), c.shown) << field->text().toStdString();
        EXPECT_EQ(printed(), c.shown);
        EXPECT_EQ(d->m_page, c.page);
        EXPECT_EQ(d->pageEdit()->text(), QString::number(c.page));
    }
    // The last page and year cannot be passed.
    typeInto(d->pageEdit(), QStringLiteral("1126"));
    QTest::keyClick(d->pageEdit(), Qt::Key_Up);
    EXPECT_EQ(d->m_page, 1126);
    d->yearEdit()->setFocus();
    QTest::keyClick(d->yearEdit(), Qt::Key_Up);
    EXPECT_EQ(shown(), 211712);
}

// A reopened preview starts maximised again from the main window's size: everything on the screen is the
// start month, also outside the rectangle of that smaller size, where the last opening's page was.
TEST_F(CDlgPrintPreviewTest, AReopenedPreviewShowsOnlyTheStartMonth)
{
    open(2024, 2);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    d->nextButton()->click();
    d->nextButton()->click();
    QApplication::processEvents();
    d->reject();
    ASSERT_FALSE(d->isVisible());

    d->m_zoom = 1.0;
    d->m_restoredWidth = 520;
    d->m_restoredHeight = 380;
    d->OnInitDialog();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    QApplication::processEvents();
    EXPECT_EQ(printed(), 202403);
    ASSERT_GT(d->width(), d->m_restoredWidth);
    // What the window shows (its backing store) against a fresh drawing of the whole dialog.
    const QImage onScreen
        = d->screen()->grabWindow(d->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = d->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(onScreen.size(), drawn.size());
    QRect differs;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (onScreen.pixel(x, y) != drawn.pixel(x, y))
                differs |= QRect(x, y, 1, 1);
    EXPECT_TRUE(differs.isEmpty()) << differs.x() << "," << differs.y() << " " << differs.width() << "x"
                                   << differs.height();
}
