#include "platform/EdgeSizing.h"

#include <gtest/gtest.h>

// Which edges a press sizes from: within the border of an edge, both edges at a corner, none inside the
// window or off it.
TEST(EdgeSizing, APointNearTheEdgeSizesFromThatEdgeAndACornerFromBoth)
{
    const QSize size(700, 500);
    struct Case
    {
        QPoint pos;
        Qt::Edges edges;
    };
    const Case cases[] = {
        { { 350, 250 }, {} },
        { { 4, 250 }, {} },
        { { 3, 250 }, Qt::LeftEdge },
        { { 0, 250 }, Qt::LeftEdge },
        { { 695, 250 }, {} },
        { { 696, 250 }, Qt::RightEdge },
        { { 699, 250 }, Qt::RightEdge },
        { { 350, 0 }, Qt::TopEdge },
        { { 350, 499 }, Qt::BottomEdge },
        { { 1, 1 }, Qt::LeftEdge | Qt::TopEdge },
        { { 698, 498 }, Qt::RightEdge | Qt::BottomEdge },
        { { 698, 2 }, Qt::RightEdge | Qt::TopEdge },
        { { 2, 497 }, Qt::LeftEdge | Qt::BottomEdge },
        { { -1, 250 }, {} },
        { { 700, 250 }, {} },
        { { 350, 500 }, {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(EdgeSizing::edgesAt(c.pos, size), c.edges) << c.pos.x() << "," << c.pos.y();
}
