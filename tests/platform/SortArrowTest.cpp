/*
 * For the fusion and windows styles, shows a two-column tree header and asks sortarrow::show for
 * each direction. drawnSortArrow must report 1 when true is asked for and -1 when false is asked
 * for, and moving the arrow to column 1 must move the header's sort section as well.
 */
#include "platform/SortArrow.h"

#include "tests/platform/HeaderArrow.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QTreeWidget>
#include <gtest/gtest.h>

// The styles disagree on the way Qt's ascending order points; the arrow asked for is the arrow drawn in each.
TEST(SortArrow, PointsTheWayAskedWhateverTheStyle)
{
    // The starting style is saved and put back at the end, so later tests run in the style they
    // began with.
    const QString was = QApplication::style()->name();
    for (const char *name : { "fusion", "windows" }) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(QApplication::setStyle(QString::fromLatin1(name)));
        QTreeWidget list;
        list.setHeaderLabels({ QStringLiteral(u"年"), QStringLiteral(u"月") });
        list.header()->setSortIndicatorShown(true);
        list.resize(300, 100);
        list.show();
        sortarrow::show(list.header(), 0, true);
        EXPECT_EQ(drawnSortArrow(list.header()), 1);
        sortarrow::show(list.header(), 0, false);
        EXPECT_EQ(drawnSortArrow(list.header()), -1);
        sortarrow::show(list.header(), 1, true);
        EXPECT_EQ(list.header()->sortIndicatorSection(), 1);
        EXPECT_EQ(drawnSortArrow(list.header()), 1);
    }
    QApplication::setStyle(was);
}
