#pragma once

#include <QString>
#include <functional>

class QPainter;
class QPrinter;
class QWidget;

// The printer job of the month pages: which pages and how many copies the user chose, and the loop that
// prints them. Page 1 is the shown month; page n lies n - 1 months after it.
namespace printjob {

// The page of December 2117, counted from a shown month (0-based month).
int lastPage(int shownYear, int shownMonth);

// The document as the print dialog and the print system see it: landscape A4, named after the program, laid
// out on the whole paper whatever margins the printer holds.
void prepare(QPrinter &printer);

// False when the print dialog left no printer to print on: the print system has no queue at all, and no
// file was chosen.
bool hasPrinter(const QPrinter &printer);

struct Pages
{
    int first = 1;
    int last = 1;
    int copies = 1;
    bool operator==(const Pages &) const = default;
};

// The pages and copies chosen in the print dialog, bounded to 1..lastPage and a sane number of copies: all
// pages means the shown month only. The copies are printed by our own loop, so the printer is set to one
// copy, not collated; otherwise the print system would multiply every sheet we send once more. For the
// same reason no page list or odd/even page set is left on the job: the print system would pick from the
// sheets we send (each copy a sheet of its own), not from the months; and the job asks for one page a
// sheet, so no page is shrunk and turned to share its sheet.
Pages takeChoice(QPrinter &printer, int lastPage);

inline constexpr int kMaxCopies = 999;

// Printed: the job reached its queue (or file). StartFailed: the document could not be started, or the
// print system did not take the job (a queue that rejects jobs, a scheduler that cannot be reached).
// PageFailed: a page could not be started. QueueStopped: the queue took the job but is stopped, so it waits.
enum class Outcome { Printed, StartFailed, PageFailed, QueueStopped };

// Prints pages.first..pages.last, each built once and then drawn once for every copy in a row (copies not
// collated). The painter handed to draw is mapped to hundredths of an inch from the top left of the page
// rect (the paper's corner once prepared). A page that cannot be started aborts the whole document. A queue
// of the print system is asked before the pages are drawn whether it takes jobs, and the job's hand-over is
// checked once it is sent.
Outcome print(QPrinter &printer, const Pages &pages, const std::function<void(int offset)> &build,
    const std::function<void(QPainter &)> &draw);

// The print dialog, behind a seam so tests answer it without a modal loop. It opens on the page range 1 to 1
// within 1..lastPage; true when the user chose to print.
struct Request
{
    int lastPage = 1;
    QWidget *parent = nullptr;
};
bool choosePrinter(QPrinter &printer, const Request &request);

using ChoiceHandler = std::function<bool(QPrinter &, const Request &)>;
// Replaces the real dialog (an empty handler restores it); returns the previous handler.
ChoiceHandler setChoiceHandler(ChoiceHandler handler);

// The document name the print system shows.
QString documentName();

} // namespace printjob
