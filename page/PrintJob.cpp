#include "page/PrintJob.h"

#include "page/PrintPagePainter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace printjob {

namespace {

// 12 x 2118: the month index just after December 2117.
constexpr int kEndMonthIndex = 25416;

ChoiceHandler &handler()
{
    static ChoiceHandler h;
    return h;
}

bool runDialog(QPrinter &printer, const Request &request)
{
    QPrintDialog dlg(&printer, request.parent);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg.setOption(QAbstractPrintDialog::PrintToFile, false);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dlg.setMinMax(1, request.lastPage);
    return dlg.exec() == QDialog::Accepted;
}

} // namespace

int lastPage(int shownYear, int shownMonth)
{
    return kEndMonthIndex - (12 * shownYear + shownMonth);
}

QString documentName()
{
    return QStringLiteral(u"ヒヨミ！");
}

void prepare(QPrinter &printer)
{
    printer.setDocName(documentName());
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
}

bool choosePrinter(QPrinter &printer, const Request &request)
{
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(1, 1);
    if (handler())
        return handler()(printer, request);
    return runDialog(printer, request);
}

ChoiceHandler setChoiceHandler(ChoiceHandler h)
{
    ChoiceHandler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}

Pages takeChoice(QPrinter &printer, int lastPage)
{
    Pages p;
    const int top = std::max(1, lastPage);
    if (printer.printRange() == QPrinter::PageRange) {
        p.first = std::clamp(printer.fromPage(), 1, top);
        p.last = std::clamp(printer.toPage(), 1, top);
        if (p.last < p.first)
            std::swap(p.first, p.last);
    }
    p.copies = std::clamp(printer.copyCount(), 1, kMaxCopies);
    printer.setCopyCount(1);
    printer.setCollateCopies(false);
    return p;
}

Outcome print(QPrinter &printer, const Pages &pages, const std::function<void(int offset)> &build,
    const std::function<void(QPainter &)> &draw)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return Outcome::StartFailed;
    bool firstSheet = true;
    for (int page = pages.first; page <= pages.last; ++page) {
        build(page - 1);
        for (int copy = 0; copy < pages.copies; ++copy) {
            // The first sheet is started with the document.
            if (!firstSheet && !printer.newPage()) {
                printer.abort();
                painter.end();
                return Outcome::PageFailed;
            }
            firstSheet = false;
            painter.save();
            mapToHundredthsOfInch(painter, printer.resolution(), printer.resolution());
            draw(painter);
            painter.restore();
        }
    }
    painter.end();
    return Outcome::Printed;
}

} // namespace printjob
