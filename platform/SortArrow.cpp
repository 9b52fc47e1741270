/*
 * Gives a header its own proxy style, kept as a direct child of the header and reused on later
 * calls. The style swaps the header sort arrow for the plain down or up arrow chosen by the last
 * show call, whatever order the header itself reports.
 */
#include "platform/SortArrow.h"

#include <QApplication>
#include <QHeaderView>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionHeader>

namespace sortarrow {

namespace {

class ArrowStyle : public QProxyStyle
{
public:
    explicit ArrowStyle(QStyle *base)
        : QProxyStyle(base)
    { }

    bool down = true;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override
    {
        const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
        if (element != PE_IndicatorHeaderArrow || !header) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // A section with no indicator gets no arrow at all.
        if (header->sortIndicator == QStyleOptionHeader::None)
            return;
        // Only the base QStyleOption part is copied, and it is marked SO_Default, so the base
        // style draws a bare arrow in the header's rectangle.
        QStyleOption arrow = *option;
        arrow.type = QStyleOption::SO_Default;
        baseStyle()->drawPrimitive(
            down ? PE_IndicatorArrowDown : PE_IndicatorArrowUp, &arrow, painter, widget);
    }
};

} // namespace

void show(QHeaderView *header, int section, bool pointingDown)
{
    auto *style = header->findChild<ArrowStyle *>(QString(), Qt::FindDirectChildrenOnly);
    if (!style) {
        // The base is a style of the application's own kind, so the header still looks like every other.
        style = new ArrowStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(header);
        header->setStyle(style);
    }
    style->down = pointingDown;
    // The order passed here only makes the header show an indicator at that section; the arrow's
    // direction comes from down.
    header->setSortIndicator(section, pointingDown ? Qt::AscendingOrder : Qt::DescendingOrder);
    header->update();
}

} // namespace sortarrow
