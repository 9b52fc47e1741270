#include "records/DataFileWriter.h"

#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "platform/OpenWriters.h"
#include "platform/SystemErrorText.h"
#include "platform/WriterLock.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGuard.h"
#include "records/DataFileLoader.h"
#include "records/DataFileWriterParts.h"
#include "records/DataFileWriterThread.h"
#include "records/OutsideChanges.h"
#include "records/WaitCursor.h"

#include <QLocale>

#include <cerrno>
#include <exception>
#include <memory>
#include <utility>

namespace {

const QString kCannotOpen = QStringLiteral(u"ファイルを開くことができません");

} // namespace

const QString kLimitReached = QStringLiteral(
    u"データ数が3000件に達しました\n日付の古い順に3000件が保存され、それより後のデータは保存されませんでした"
    u"\n\n"
    u"新しい名前のデータファイルを作成してください\nメニューの「ファイルを開く／新規作成(Ctrl+O)」\n"
    u"特定日は改めて登録する必要があります");

QString protectedText(std::string_view path)
{
    switch (datafileguard::reasonFor(path)) {
    case datafileguard::Reason::TooManyLines:
        return QStringLiteral(u"このデータファイルには3000件を超えるデータがあり、"
                              u"最初の3000件しか読み込んでいないので、上書き保存しませんでした。\n"
                              u"（読み込まなかったデータを失わないためです）\n\n"
                              u"「別のファイル名で保存」で新しい名前のデータファイルに保存してください。\n\n")
            + cp932::decode(path);
    case datafileguard::Reason::Truncated:
        return QStringLiteral(
                   u"このデータファイルは途中までしか読み込めなかった"
                   u"（NUL文字、または行末のない最後の行があります）ので、上書き保存しませんでした。\n"
                   u"（読み込まなかったデータを失わないためです）\n\n"
                   u"ほかのプログラムが書き込んでいる途中だった場合は、しばらくしてから"
                   u"もう一度保存してください。\n"
                   u"そうでなければ、「別のファイル名で保存」で新しい名前のデータファイルに"
                   u"保存してください。\n\n")
            + cp932::decode(path);
    case datafileguard::Reason::OtherFormat:
        return QStringLiteral(u"データファイルが、ほかのプログラムでもう一方のモードの形式"
                              u"（CSV 形式と hyrc 形式の取り違え）に書き換えられていたので、"
                              u"上書き保存しませんでした。\n"
                              u"（書き換えられたファイルの内容を失わないためです）\n\n"
                              u"入力した内容は「別のファイル名で保存」で保存できます。\n"
                              u"メニューの「ファイルを開く／新規作成」でこのファイルを選ぶと、"
                              u"ファイルに合ったモードで開けます。\n\n")
            + cp932::decode(path);
    case datafileguard::Reason::NotDataFile:
        return QStringLiteral(u"データファイルが、ほかのプログラムでデータファイルの形式ではないファイルに"
                              u"書き換えられていたので、上書き保存しませんでした。\n"
                              u"（書き換えられたファイルの内容を失わないためです）\n\n"
                              u"入力した内容は「別のファイル名で保存」で保存できます。\n\n")
            + cp932::decode(path);
    case datafileguard::Reason::NotShiftJis:
        return QStringLiteral(u"データファイルが、ほかのプログラムで文字コード UTF-8 で保存し直されていて、"
                              u"Shift-JIS に変換しなかったので、上書き保存しませんでした。\n"
                              u"（文字コードの混じったファイルにしないためです）\n\n"
                              u"入力した内容は「別のファイル名で保存」で保存できます。\n"
                              u"次に保存するときに、もう一度変換するかどうかを確かめます。\n\n")
            + cp932::decode(path);
    case datafileguard::Reason::TooManyRows:
        return QStringLiteral(u"ほかのプログラムで変更されたデータファイルの内容を取り込むと、"
                              u"データが3000件を超えるので、上書き保存しませんでした。\n"
                              u"（どちらのデータも失わないためです）\n\n"
                              u"「別のファイル名で保存」で新しい名前のデータファイルに保存してください。\n\n")
            + cp932::decode(path);
    case datafileguard::Reason::KeepsChanging:
        return QStringLiteral(u"データファイルが、保存しようとするたびにほかのプログラムで変更されるので、"
                              u"上書き保存しませんでした。\n"
                              u"（ほかのプログラムの変更を失わないためです）\n\n"
                              u"ほかのプログラムの作業が終わってから、もう一度保存してください。\n\n")
            + cp932::decode(path);
    case datafileguard::Reason::TooLarge:
        return QStringLiteral(u"データファイルが、ほかのプログラムで、読み込める大きさ（%1バイト）を超えるファイルに"
                              u"書き換えられていて、読み込めないので、上書き保存しませんでした。\n"
                              u"（書き換えられたファイルの内容を失わないためです）\n\n"
                              u"ファイルを元の大きさに戻してから、もう一度保存してください。\n"
                              u"入力した内容は「別のファイル名で保存」でも保存できます。\n\n")
                   .arg([] {
                       QLocale c = QLocale::c();
                       c.setNumberOptions(QLocale::DefaultNumberOptions); // with thousands separators
                       return c.toString(kMaxDataFileBytes);
                   }())
            + cp932::decode(path);
    case datafileguard::Reason::Unreadable:
        return QStringLiteral(u"データファイルを読み込めない（読み込む権限がないなど）ので、"
                              u"上書き保存しませんでした。\n"
                              u"（読み込めないファイルの内容を失わないためです）\n\n"
                              u"ファイルのアクセス権を確かめて読めるようにしてから、もう一度保存してください。\n"
                              u"入力した内容は「別のファイル名で保存」でも保存できます。\n\n")
            + cp932::decode(path);
    case datafileguard::Reason::BeingWritten:
        return QStringLiteral(u"データファイルは、ほかのプログラム（同期ツールなど）が書き込んでいる途中のようなので、"
                              u"上書き保存しませんでした。\n"
                              u"（書き込み中のファイルの内容を失わないためです）\n\n"
                              u"しばらくしてから、もう一度保存してください。\n\n")
            + cp932::decode(path);
    case datafileguard::Reason::NotLoaded:
        break;
    }
    return QStringLiteral(u"このデータファイルは読み込めなかったので、保存しませんでした。\n"
                          u"（読み込めなかったファイルを、表示中のデータで上書きしないためです）\n\n")
        + cp932::decode(path);
}

namespace {

// The write itself, after the .bak copy when asked; a backup that cannot be made (no data file yet, say)
// does not stop the save.
bool writeWithBackup(
    const QString &target, std::string_view modelPath, std::string bytes, bool backup, int *errorNumber)
{
    if (backup && fileio::isRegularFile(target))
        fileio::copyFile(target, target + QStringLiteral(".bak"));
    fileio::FileStamp stamp;
    if (!fileio::writeFileAtomic(target, bytes, nullptr, errorNumber, &stamp))
        return false;
    // What we wrote is what the next write compares the file with; the text moves there, uncopied.
    outsidechanges::remember(modelPath, std::move(bytes), stamp);
    return true;
}

enum class Swapped {
    Written,
    Failed,
    ChangedBefore, // the last look before a plain rename found a change: nothing written
};

// writeWithBackup as a compare-and-swap with the file last read or written (see swapDataFileBytes).
Swapped swapWithBackup(const QString &target, std::string_view modelPath, std::string bytes, bool backup,
    int *errorNumber, std::optional<Displaced> *displaced)
{
    if (backup && fileio::isRegularFile(target))
        fileio::copyFile(target, target + QStringLiteral(".bak"));
    const std::optional<outsidechanges::Snapshot> last = outsidechanges::current();
    std::shared_ptr<const FileBytes> seen = last && last->path == modelPath ? last->bytes : nullptr;
    fileio::Exchange ex;
    fileio::FileStamp stamp;
    const std::string path(modelPath);
    if (!fileio::writeFileExchanging(
            target, bytes, static_cast<std::size_t>(kMaxDataFileBytes), &ex,
            [&path] { return !outsidechanges::look(path).changed; }, errorNumber, &stamp))
        return ex.changedBeforeRename ? Swapped::ChangedBefore : Swapped::Failed;
    outsidechanges::remember(modelPath, std::move(bytes), stamp);
    if (!ex.exchanged)
        return Swapped::Written;
    // A file not remembered (a new name) is replaced as any write replaces it.
    const bool asSeen = !seen || (ex.replaced && *ex.replaced == seen->view());
    if (asSeen && !fileio::removeLeftover(ex))
        return Swapped::Written;
    // Another program wrote after the last look (or into the old file while it was read).
    Displaced d;
    d.readWhole = ex.replaced.has_value();
    if (ex.replaced)
        d.bytes = std::move(*ex.replaced);
    d.seen = seen ? seen : std::make_shared<const FileBytes>(std::string());
    d.exchange = std::move(ex);
    *displaced = std::move(d);
    return Swapped::Written;
}

} // namespace

QString writeFailureHint(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral(u"ディスクの空き容量が足りないため、書き込めませんでした。\n"
                              u"不要なファイルを削除して空き容量を増やしてから、もう一度保存してください。");
    case EDQUOT:
        return QStringLiteral(u"ディスクの使用量が、使える上限に達しているため、書き込めませんでした。\n"
                              u"不要なファイルを削除してから、もう一度保存してください。");
    case EACCES:
    case EPERM:
        return QStringLiteral(
            u"このファイル、またはそのフォルダに書き込む権限がないため、書き込めませんでした。\n"
            u"アクセス権を確かめるか、「別のファイル名で保存」で別の場所に保存してください。");
    case EROFS:
        return QStringLiteral(u"読み取り専用のドライブにあるため、書き込めませんでした。\n"
                              u"「別のファイル名で保存」で書き込みのできる場所に保存してください。");
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case ENXIO:
    case ENODEV:
        // The name itself cannot be written (a folder that is not there, a pipe): waiting changes nothing.
        return systemerror::text(errorNumber)
            + QStringLiteral(u"\n「別のファイル名で保存」で、書き込みのできるフォルダとファイル名を選んで"
                             u"保存してください。");
    case 0:
        return QString();
    default:
        // What the system said, in the user's words, and the way that works whatever the cause.
        return systemerror::text(errorNumber)
            + QStringLiteral(u"\nしばらくしてからもう一度保存するか、「別のファイル名で保存」で別の場所に保存"
                             u"してください。");
    }
}

QString cannotWriteText(int errorNumber, std::string_view path)
{
    const QString why = writeFailureHint(errorNumber);
    QString text = why.isEmpty() ? kCannotOpen : kCannotOpen + QStringLiteral("\n\n") + why;
    if (!path.empty())
        text += QStringLiteral("\n\n") + cp932::decode(path);
    return text;
}

bool fitsLoaderLimit(std::string_view bytes)
{
    return static_cast<long long>(bytes.size()) <= kMaxDataFileBytes;
}

QString tooLargeText(std::size_t bytes)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions); // with thousands separators
    return QStringLiteral(
        u"データ量が多すぎるので、保存しませんでした。\n"
        u"（このまま保存すると、次に開くときにデータファイルを読み込めなくなるためです）\n\n"
        u"保存しようとしたデータ：%1バイト\n"
        u"データファイルの上限：%2バイト\n\n"
        u"記事の文字を減らしてから、もう一度保存してください。")
        .arg(c.toString(static_cast<qulonglong>(bytes)), c.toString(kMaxDataFileBytes));
}

SaveResult writeDataFileBytes(std::string_view path, std::string bytes, bool backup, QWidget *parent)
{
    if (datafileguard::isProtected(path)) {
        msgbox::show(protectedText(path), {}, msgbox::Buttons::Ok, msgbox::Icon::None, parent);
        return SaveResult::Protected;
    }
    const QString target = fileio::pathFromModel(path);
    if (path.empty() || target.isEmpty()) {
        msgbox::show(kCannotOpen, {}, msgbox::Buttons::Ok, msgbox::Icon::None, parent);
        return SaveResult::Failed;
    }
    if (!fitsLoaderLimit(bytes)) {
        msgbox::show(tooLargeText(bytes.size()), {}, msgbox::Buttons::Ok, msgbox::Icon::Warning, parent);
        return SaveResult::TooLarge;
    }
    int errorNumber = 0;
    if (!writeWithBackup(target, path, std::move(bytes), backup, &errorNumber)) {
        msgbox::show(cannotWriteText(errorNumber, path), {}, msgbox::Buttons::Ok, msgbox::Icon::None, parent);
        return SaveResult::Failed;
    }
    return SaveResult::Saved;
}

SaveResult swapDataFileBytes(std::string_view path, std::string bytes, bool backup, QWidget *parent,
    WriterLock *lock, std::optional<Displaced> *displaced, bool *changedBefore)
{
    *changedBefore = false;
    const auto box = [&](const QString &text, msgbox::Icon icon) {
        if (lock)
            lock->release();
        msgbox::show(text, {}, msgbox::Buttons::Ok, icon, parent);
    };
    if (datafileguard::isProtected(path)) {
        box(protectedText(path), msgbox::Icon::None);
        return SaveResult::Protected;
    }
    const QString target = fileio::pathFromModel(path);
    if (path.empty() || target.isEmpty()) {
        box(kCannotOpen, msgbox::Icon::None);
        return SaveResult::Failed;
    }
    if (!fitsLoaderLimit(bytes)) {
        box(tooLargeText(bytes.size()), msgbox::Icon::Warning);
        return SaveResult::TooLarge;
    }
    // A program that holds the file open for writing (a copy in place, a sync tool, one that appends rows)
    // writes on into the file it opened once a new file has taken the name, where nobody sees it again. The
    // file is not replaced while one does.
    if (openwriters::stillHeldAfter(target, kHeldOpenWaitMs)) {
        datafileguard::protect(path, datafileguard::Reason::BeingWritten);
        box(protectedText(path), msgbox::Icon::None);
        return SaveResult::Protected;
    }
    int errorNumber = 0;
    switch (swapWithBackup(target, path, std::move(bytes), backup, &errorNumber, displaced)) {
    case Swapped::Written:
        return SaveResult::Saved;
    case Swapped::ChangedBefore:
        *changedBefore = true;
        return SaveResult::Failed;
    case Swapped::Failed:
        break;
    }
    box(cannotWriteText(errorNumber, path), msgbox::Icon::None);
    return SaveResult::Failed;
}

SaveResult SaveDataFile(const RecordTable &records, const DataFileTarget &target, QWidget *parent)
{
    WaitCursor wait;
    return PageSave(records, target).finish(parent);
}

PageSave::PageSave(const RecordTable &records, const DataFileTarget &target,
    std::function<bool()> stillAsSeen, std::function<void()> done,
    std::function<void(const RecordTable &)> alsoRead)
    : PageSave(records, target, std::move(stillAsSeen), std::move(done),
          alsoRead ? std::vector { std::move(alsoRead) } : std::vector<std::function<void(const RecordTable &)>>())
{ }

PageSave::PageSave(const RecordTable &records, const DataFileTarget &target,
    std::function<bool()> stillAsSeen, std::function<void()> done,
    std::vector<std::function<void(const RecordTable &)>> alsoRead)
    : m_path(target.path)
    , m_parts(std::make_shared<TableParts>())
{
    // What needs the program's own state (the protection list, the path's conversion) is settled here, on
    // the caller's thread; the worker only formats and writes.
    m_protected = datafileguard::isProtected(target.path);
    const QString path = fileio::pathFromModel(target.path);
    m_noPath = target.path.empty() || path.isEmpty();
    const bool write = !m_protected && !m_noPath;
    auto tableRead = std::make_shared<std::promise<void>>();
    m_tableRead = tableRead->get_future();
    std::function<Outcome()> work
        = [&records, target, path, write, look = std::move(stillAsSeen), alsoRead = std::move(alsoRead),
              tableRead, parts = m_parts] {
            Outcome o;
            // The caller waits for the table to be read: told even when the work throws (out of memory).
            struct TableRead
            {
                std::promise<void> &promise;
                bool told = false;
                void tell()
                {
                    if (!std::exchange(told, true))
                        promise.set_value();
                }
                ~TableRead() { tell(); }
            } read { *tableRead };
            // Whoever helps with the reading has stopped before the caller is told, whichever way this ends
            // (declared after read, so it goes first).
            struct Closed
            {
                TableParts &parts;
                ~Closed() { parts.close(); }
            } closed { *parts };
            // What else is learnt from the table is shared out while the text is made: to the caller's
            // thread once it would only wait for the table, to a helper where there is more than one thing
            // to learn, and to this thread once the text is made.
            std::vector<std::function<void()>> shared;
            for (const auto &learn : alsoRead)
                shared.emplace_back([&records, &learn] { learn(records); });
            const bool lend = shared.size() > 1;
            parts->open(std::move(shared));
            if (lend)
                writerthread::lend([parts] { parts->help(); });
            std::string text = datafile::formatTableForSave(
                records, target.richMode != 0, target.articleColour, &o.dropped);
            parts->help();
            parts->close();
            parts->rethrow();
            read.tell();
            if (!fitsLoaderLimit(text))
                o.tooLarge = text.size();
            // The last look before the write: a file changed since it was read is left for the caller to
            // read again. The gate's write (with a look) is a compare-and-swap as well.
            if (write && o.tooLarge == 0 && look && !look()) {
                o.changed = true;
            } else if (write && o.tooLarge == 0 && look) {
                switch (swapWithBackup(
                    path, target.path, std::move(text), target.backup, &o.errorNumber, &o.displaced)) {
                case Swapped::Written:
                    o.written = true;
                    break;
                case Swapped::ChangedBefore:
                    o.changed = true;
                    break;
                case Swapped::Failed:
                    break;
                }
            } else if (write && o.tooLarge == 0) {
                o.written
                    = writeWithBackup(path, target.path, std::move(text), target.backup, &o.errorNumber);
            }
            return o;
        };
    auto outcome = std::make_shared<std::promise<Outcome>>();
    m_work = outcome->get_future();
    // The outcome is told once the writer can take the next write (so the next step's write finds it),
    // after what the work and done hold (the callers' functions and what they hold) went: nothing of it
    // outlives a caller who waits for the outcome and goes.
    auto told = std::make_shared<std::pair<std::optional<Outcome>, std::exception_ptr>>();
    writerthread::start(
        [work = std::move(work), done = std::move(done), told]() mutable {
            try {
                told->first = work();
            } catch (...) {
                told->second = std::current_exception();
            }
            work = nullptr;
            // done is told of a work that threw as well (it lets the writers' lock go).
            try {
                if (done)
                    done();
            } catch (...) {
                if (!told->second)
                    told->second = std::current_exception();
            }
            done = nullptr;
        },
        [told, outcome] {
            if (told->second)
                outcome->set_exception(told->second);
            else
                outcome->set_value(std::move(*told->first));
        });
}

void PageSave::waitTableRead()
{
    // Rather than wait idle while the worker reads, this thread takes a share of what is left to read.
    m_parts->help();
    if (m_tableRead.valid())
        m_tableRead.wait();
}

PageSave::~PageSave()
{
    if (m_work.valid())
        m_work.wait();
}

SaveResult PageSave::finish(QWidget *parent)
{
    Outcome o = m_work.get();
    m_changed = o.changed;
    m_displaced = std::move(o.displaced);
    if (o.changed)
        return SaveResult::Failed;
    // The table cannot normally hold more than the file takes; should it ever, the user hears of it.
    if (o.dropped)
        msgbox::show(kLimitReached, {}, msgbox::Buttons::Ok, msgbox::Icon::None, parent);
    if (m_protected) {
        msgbox::show(protectedText(m_path), {}, msgbox::Buttons::Ok, msgbox::Icon::None, parent);
        return SaveResult::Protected;
    }
    if (!m_noPath && o.tooLarge != 0) {
        msgbox::show(tooLargeText(o.tooLarge), {}, msgbox::Buttons::Ok, msgbox::Icon::Warning, parent);
        return SaveResult::TooLarge;
    }
    if (m_noPath || !o.written) {
        msgbox::show(
            cannotWriteText(o.errorNumber, m_path), {}, msgbox::Buttons::Ok, msgbox::Icon::None, parent);
        return SaveResult::Failed;
    }
    return SaveResult::Saved;
}

SaveResult SaveMirrorDataFile(const RecordTable &mirror, const DataFileTarget &target, QWidget *parent)
{
    bool dropped = false;
    std::string text = datafile::formatTable(mirror, target.richMode != 0, target.articleColour, &dropped);
    if (dropped)
        msgbox::show(kLimitReached, {}, msgbox::Buttons::Ok, msgbox::Icon::None, parent);
    return writeDataFileBytes(target.path, std::move(text), target.backup, parent);
}

SaveResult WriteDataFile(
    const RecordTable &table, std::string_view path, int richMode, COLORREF articleColour, QWidget *parent)
{
    bool dropped = false;
    std::string text = datafile::formatTable(table, richMode != 0, articleColour, &dropped);
    if (dropped)
        msgbox::show(kLimitReached, {}, msgbox::Buttons::Ok, msgbox::Icon::None, parent);
    return writeDataFileBytes(path, std::move(text), false, parent);
}
