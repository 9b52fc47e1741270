#include "page/PrintJob.h"

#include "page/PrintPagePainter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QTimer>

#include <cups/cups.h>
#include <dlfcn.h>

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

// The job options Qt's print dialog hands to the print system (the key of its CUPS print engine): name and
// value in turn.
const auto kSystemJobOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The dialog's own page list and odd/even page set, which the print system would apply to our sheets, and
// its reverse-order box: our loop prints the months forward, as the pages are numbered.
const char *const kSheetChoiceWidgets[]
    = { "pagesRadioButton", "pagesLineEdit", "pageSetLabel", "pageSetCombo", "reverse" };
const char *const kSheetChoiceOptions[] = { "page-ranges", "page-set", "number-up", "number-up-layout" };
// Pages per sheet (and their order on it) under the printer's properties: the print system would shrink
// and turn our pages to put several on one sheet.
const char kPagesPerSheetGroup[] = "pagesPerSheetButtonGroup";

// The dialog makes its printer-properties window only when it is first opened, and again for another
// printer, so the pages-per-sheet group is hidden as each such window is readied for showing.
class PagesPerSheetHider : public QObject
{
public:
    PagesPerSheetHider() { QCoreApplication::instance()->installEventFilter(this); }
    ~PagesPerSheetHider() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && object->isWidgetType()
            && object->objectName() == QLatin1String(kPagesPerSheetGroup))
            static_cast<QWidget *>(object)->hide();
        return false;
    }
};

bool runDialog(QPrinter &printer, const Request &request)
{
    const PagesPerSheetHider pagesPerSheet;
    QPrintDialog dlg(&printer, request.parent);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg.setOption(QAbstractPrintDialog::PrintToFile, false);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // Our loop prints every copy of a page in a row; a collate box would promise otherwise.
    dlg.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
    dlg.setMinMax(1, request.lastPage);
    // Only all pages, a from-to range of months and copies are offered. The dialog shows its widgets again
    // whenever it is shown, so they are hidden once it runs.
    QTimer::singleShot(0, &dlg, [&dlg] {
        for (const char *name : kSheetChoiceWidgets)
            if (QWidget *w = dlg.findChild<QWidget *>(QLatin1String(name)))
                w->hide();
    });
    return dlg.exec() == QDialog::Accepted;
}

void dropSheetChoices(QPrinter &printer)
{
    QPrintEngine *engine = printer.printEngine();
    const QStringList options = engine->property(kSystemJobOptions).toStringList();
    QStringList kept;
    for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
        const QString &name = options[i];
        if (std::none_of(std::begin(kSheetChoiceOptions), std::end(kSheetChoiceOptions),
                [&name](const char *o) { return name == QLatin1String(o); }))
            kept << name << options[i + 1];
    }
    // One page a sheet, stated: a queue may hold several pages a sheet as its own default.
    kept << QStringLiteral("number-up") << QStringLiteral("1");
    if (kept != options)
        engine->setProperty(kSystemJobOptions, kept);
}

// The print system's client library, opened the first time a job goes to a queue: linked into the program,
// it and the libraries it brings (encryption, service discovery, Kerberos) would be loaded and bound at
// every start, before the first page, for the few starts that print.
struct Cups
{
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsGetOption) getOption = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsLastError) lastError = nullptr;
};

// Null when the library or one of its functions is missing: the queue then cannot be asked, as when the
// print system does not answer.
const Cups *cups()
{
    static const Cups *const loaded = []() -> const Cups * {
        void *lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return nullptr;
        static Cups c;
        c.getNamedDest = reinterpret_cast<decltype(c.getNamedDest)>(dlsym(lib, "cupsGetNamedDest"));
        c.getOption = reinterpret_cast<decltype(c.getOption)>(dlsym(lib, "cupsGetOption"));
        c.freeDests = reinterpret_cast<decltype(c.freeDests)>(dlsym(lib, "cupsFreeDests"));
        c.lastError = reinterpret_cast<decltype(c.lastError)>(dlsym(lib, "cupsLastError"));
        return c.getNamedDest && c.getOption && c.freeDests && c.lastError ? &c : nullptr;
    }();
    return loaded;
}

// A queue of the print system, as opposed to a PDF file written by Qt itself.
bool printsThroughQueue(const QPrinter &printer)
{
    return printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty()
        && !printer.printerName().isEmpty();
}

enum class QueueState { Ready, Rejecting, Stopped, Unknown };

// Asks the print system about the queue. The answer also leaves its status as the last one this thread
// received, so a later failure is the job's own.
QueueState queueState(const QString &printerName)
{
    // "queue/instance": the print system knows the queue by its name alone.
    const QByteArray name = printerName.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    const QByteArray instance = printerName.section(QLatin1Char('/'), 1).toLocal8Bit();
    const Cups *c = cups();
    if (!c)
        return QueueState::Unknown;
    cups_dest_t *dest = c->getNamedDest(
        CUPS_HTTP_DEFAULT, name.constData(), instance.isEmpty() ? nullptr : instance.constData());
    if (!dest)
        return QueueState::Unknown;
    QueueState state = QueueState::Ready;
    const char *accepting = c->getOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const char *printerState = c->getOption("printer-state", dest->num_options, dest->options);
    if (accepting && qstrcmp(accepting, "false") == 0)
        state = QueueState::Rejecting;
    else if (printerState && qstrcmp(printerState, "5") == 0) // IPP_PSTATE_STOPPED
        state = QueueState::Stopped;
    c->freeDests(1, dest);
    return state;
}

// Qt hands the finished document to the print system when the painter ends and keeps the answer to itself;
// the print system's last status on this thread is that answer.
bool handOverFailed()
{
    const Cups *c = cups();
    return c && c->lastError() > IPP_STATUS_OK_EVENTS_COMPLETE;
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
    // The page is laid out from the paper's corner, so it has the same place and size on every printer:
    // margins set in the dialog's properties must neither move it nor cut it.
    printer.setFullPage(true);
}

bool hasPrinter(const QPrinter &printer)
{
    // Without any queue Qt falls back to writing a PDF, but no file was named for it.
    if (!printer.outputFileName().isEmpty())
        return true;
    return printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty();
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
    printer.setPageOrder(QPrinter::FirstPageFirst);
    dropSheetChoices(printer);
    return p;
}

Outcome print(QPrinter &printer, const Pages &pages, const std::function<void(int offset)> &build,
    const std::function<void(QPainter &)> &draw)
{
    const bool queue = printsThroughQueue(printer);
    if (queue && queueState(printer.printerName()) == QueueState::Rejecting)
        return Outcome::StartFailed;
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
    if (queue) {
        if (handOverFailed())
            return Outcome::StartFailed;
        if (queueState(printer.printerName()) == QueueState::Stopped)
            return Outcome::QueueStopped;
    }
    return Outcome::Printed;
}

} // namespace printjob
