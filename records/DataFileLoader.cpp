#include "records/DataFileLoader.h"

#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/HeapReserve.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/SystemErrorText.h"
#include "platform/Utf8Text.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGate.h"
#include "records/DataFileGuard.h"
#include "records/DataFileKind.h"
#include "records/DataFileLines.h"
#include "records/DataFileRows.h"
#include "records/DataFileWriter.h"
#include "records/OutsideChanges.h"
#include "records/PendingWrite.h"
#include "records/Words.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using std::string_view;

// The data-file path is read from the settings file whole, however long: a path cut short names another
// file, and the first-run road would then go on with an empty default file and leave the user's behind.
constexpr std::size_t kFilePathLimit = std::string::npos;
constexpr std::size_t kRichHeaderTextLen = 41; // the rich header text before the stored colour
constexpr string_view kTokuteibiPrefix = "Tokuteibi@";

const QString kPlainWelcome = QStringLiteral(
    u"直接記入式カレンダー「ヒヨミ！」をお試し戴き、有り難うございます。\n\n"
    u"カレンダーの大きさは、ウィンドウのエッジやコーナーをドラッグすれば自由に変えられます。\n\n"
    u"色や文字フォントなどは、メニューの「スタイル設定」で好みのものに変えられます。\n\n"
    u"データファイルは、既定では実行ファイルと同じフォルダに Hiyomi.CSV が作成されますが、"
    u"メニューの「別のファイル名で保存」でフォルダとファイル名を指定すると、そのファイルが作成されます。\n\n"
    u"また、「スタイル設定」で 【リッチモード】 "
    u"に切り替えると、記事欄の文字の色を変えたり太字にしたり装飾できるようになります。\n"
    u"この場合、ファイル形式が CSV ではなく独自の hyrc 形式となります。\n\n\n"
    u"【マウス操作】 カレンダー上（年月あたり）で右クリックするとメニューが出ます。\n"
    u"【キー操作】 F1 または Ctrl + H でヘルプが出ます。メニューのショートカットキーを見てください。\n\n\n"
    u"＜注＞\nCSV 形式のデータファイルは、エクセル等の外部アプリで編集できます。\n"
    u"hyrc 形式のファイルは、外部アプリで編集できません。");

const QString kRichWelcome = QStringLiteral(
    u"直接記入式カレンダー「ヒヨミ！」をお試し戴き、有り難うございます。\n\n"
    u"カレンダーの大きさは、ウィンドウのエッジやコーナーをドラッグすれば自由に変えられます。\n\n"
    u"色や文字フォントなどは、メニューの「スタイル設定」で好みのものに変えられます。\n\n"
    u"データファイルは、既定では実行ファイルと同じフォルダに Hiyomi.hyrc が作成されますが、"
    u"メニューの「別のファイル名で保存」でフォルダとファイル名を指定すると、そのファイルが作成されます。\n\n"
    u"\n"
    u"【マウス操作】 カレンダー上（年月あたり）で右クリックするとメニューが出ます。\n"
    u"【キー操作】 Ctrl + H でヘルプが出ます。\n\n\n"
    u"＜注＞このメッセージが再び表示されることはありません。");

const QString kMissingRegistered = QStringLiteral(
    u"INIファイルに特定日の登録がされていますが、\n対応するデータファイルが見付かりません。\n\n"
    u"データファイルを移動（またはファイル名変更）したのであれば、\n"
    u"メニューの「ファイル選択」で移動先のファイル\n（またはファイル名変更したファイル）を指定してください"
    u"。");

const QString kLineWarning = QStringLiteral(
    u"件のデータが保存されています\n上限は3000件です\n\n新しい名前のデータファイルに切り替えてください\n\n"
    u"メニューの「ファイルを開く／新規作成(Ctrl+O)」\n\n特定日は改めて登録する必要があります");


using datafilelines::blank;
using datafilelines::Lines;
using datafilelines::scanLines;
using datafilelines::Unread;

// Cuts the text into lines; a text that is nothing but a header of either format, without the line end an
// editor may leave off, is a data file without rows. False when the text has no line end and is no header.
bool scanDataLines(string_view whole, Lines &lines, bool rich)
{
    if (scanLines(whole, lines, rich))
        return true;
    const datafilekind::Format format = datafilekind::formatOfHeader(lines.text);
    if (format != datafilekind::Format::Plain && format != datafilekind::Format::Rich)
        return false;
    lines.header = lines.text;
    return true;
}

using datafilerows::take;

void clearColumns(RecordTable &table, int columns)
{
    for (int i = 0; i < RecordTable::kRows; ++i)
        for (int c = 0; c < columns; ++c)
            if (!table[i][c].empty())
                table[i][c].clear();
}

void showBox(const LoadContext &ctx, const QString &text, const QString &caption, msgbox::Icon icon)
{
    msgbox::show(text, caption, msgbox::Buttons::Ok, icon, ctx.parent);
}

// "\redR\greenG\blueB;": a whole entry of an RTF colour table, so that blue 12 never matches blue 128.
std::string colourEntry(COLORREF c)
{
    return "\\red" + std::to_string(redOf(c)) + "\\green" + std::to_string(greenOf(c)) + "\\blue"
        + std::to_string(blueOf(c)) + ";";
}

// The article colour a rich header holds after its text: its leading digits (0 where there are none), held
// within a size no digits can overflow.
unsigned long long storedColour(string_view header)
{
    unsigned long long stored = 0;
    for (char ch : take(header, static_cast<long long>(kRichHeaderTextLen))) {
        if (ch < '0' || ch > '9')
            break;
        if (stored < (1ULL << 40))
            stored = stored * 10 + static_cast<unsigned>(ch - '0');
    }
    return stored;
}

// Why a read failed: an errno value, or kNotRegular for a name that is no regular file.
constexpr int kNotRegular = -1;

// The whole file, read once from the descriptor the load opened into a buffer of its own: when the load has
// read it, the same buffer is handed to the outside-change check as what the file held, so a rich file of
// megabytes is never copied for that. st is what fstat told of the descriptor.
std::optional<FileBytes> readFile(int fd, const struct stat &st, int &error)
{
    if (!S_ISREG(st.st_mode)) {
        error = kNotRegular;
        return std::nullopt;
    }
    // What fstat gave, never more than a byte over the limit: what the read finds beyond it is refused.
    const auto size = static_cast<std::size_t>(std::min<long long>(st.st_size, kMaxDataFileBytes + 1));
    auto buffer = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(size, 1));
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer.get() + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // Only what was read counts: a file that shrank meanwhile ends there.
    return FileBytes(std::move(buffer), got);
}

// The descriptor the load reads, closed whichever way the load ends.
struct OpenFile
{
    int fd = -1;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QString reasonText(int error)
{
    if (error == kNotRegular)
        return QStringLiteral(u"通常のファイルではありません。");
    return systemerror::text(error);
}

// The message of a data file that exists (or may exist) but cannot be read.
QString unreadableText(const QString &path, int error)
{
    // A pipe, a socket or a device under the name is no file at all: no permission makes it one.
    const bool notAFile = error == kNotRegular || error == ENXIO || error == ENODEV;
    return QStringLiteral(u"データファイルを読み込むことができません。\n\n") + path
        + QStringLiteral(u"\n\n理由：") + reasonText(error)
        + (notAFile ? QStringLiteral(u"\n\nメニューの「ファイルを開く／新規作成」で、ヒヨミ！のデータファイル"
                                     u"（.CSV または .hyrc）を選んでください。")
                    : QStringLiteral(u"\n\nファイルのアクセス権などを確かめて読めるようにしてから、"
                                     u"もう一度開いてください。"));
}

// The message of a file that is no data file: what it is, and how to open one that is.
QString notDataFileText(const QString &path)
{
    return QStringLiteral(u"データファイルの形式ではないので、読み込みませんでした。\n\n") + path
        + QStringLiteral(u"\n\nメニューの「ファイルを開く／新規作成」で、ヒヨミ！のデータファイル"
                         u"（.CSV または .hyrc）を選んでください。");
}

// The message of a file whose data stops early (a NUL byte, or an editor that left the last line without its
// line end): what was not read, why the file is not written over, and how to mend it.
QString partlyReadText(const QString &path)
{
    return QStringLiteral(u"このデータファイルは途中までしか読み込めませんでした"
                          u"（NUL文字、または行末のない最後の行があります）。\n\n")
        + path
        + QStringLiteral(
            u"\n\nそこから後のデータは表示されません。読み込まなかったデータを失わないよう、"
            u"このファイルには上書き保存しません。\n\n"
            u"テキストエディタで最後の行の後に改行を入れるなどしてファイルを直してから、"
            u"開き直してください。\n"
            u"ほかのプログラムが書き込んでいる途中だった場合は、しばらくしてから開き直してください。");
}

enum class MissingRoad { FirstRun, Registered, PutBack };

// A switch between plain and rich that was cut short (the program killed after it set the file aside as
// .rsv, before the settings named the new file) leaves the file the settings name missing and its rows in
// the .rsv. Offered back under its name; never an empty file in its place. True when it is back.
bool putBackSetAside(const LoadContext &ctx, const QString &path, const QString &setAside)
{
    const int answer = msgbox::show(QStringLiteral(u"データファイルが見つかりません。\n\n") + path
            + QStringLiteral(u"\n\n同じ名前に .rsv が付いたファイルがあります：\n") + setAside
            + QStringLiteral(
                u"\n\nリッチモードとプレーンモードの切り替えが途中で終わると、元のデータファイルがこの名前で"
                u"残ります。\nこのファイルを元の名前に戻して読み込みますか？\n"
                u"（「いいえ」では何も変えず、データファイルを読み込みません）"),
        QStringLiteral(u"ファイルエラー"), msgbox::Buttons::YesNo, msgbox::Icon::Question, ctx.parent,
        msgbox::IdYes, msgbox::IdNo);
    if (answer != msgbox::IdYes)
        return false;
    QString why;
    if (fileio::renameNoReplace(setAside, path, &why))
        return true;
    showBox(ctx,
        QStringLiteral(u"ファイル名を元に戻せませんでした。\n\n") + setAside + QStringLiteral(u"\n→ ") + path
            + (why.isEmpty() ? QString() : QStringLiteral(u"\n\n理由：") + why),
        {}, msgbox::Icon::Warning);
    return false;
}

MissingRoad missingFile(const LoadContext &ctx, bool rich)
{
    const QString path = fileio::pathFromModel(ctx.filePath);
    if (const QString setAside = path + QStringLiteral(".rsv"); fileio::isRegularFile(setAside)) {
        if (putBackSetAside(ctx, path, setAside))
            return MissingRoad::PutBack;
        // The tables hold nothing of it, and nothing is written under its name.
        datafileguard::protect(ctx.filePath);
        return MissingRoad::Registered;
    }
    // The section test uses the path as the settings file holds it, not the one we were asked for.
    const std::string stored = ctx.settings.readString("Settings", "FilePath", {}, kFilePathLimit);
    std::string needle(kTokuteibiPrefix);
    needle += stored;
    // Every section name is looked at, however long the names before it: a registered file whose section
    // went unseen would take the first-run road and leave its specific days orphaned.
    for (const std::string &name : ctx.settings.sectionNames()) {
        if (cp932::find(name, needle) != std::string::npos) {
            showBox(ctx, kMissingRegistered, QStringLiteral(u"ファイルエラー"), msgbox::Icon::Information);
            // The tables still hold what they held; nothing of them belongs under this name.
            datafileguard::protect(ctx.filePath);
            return MissingRoad::Registered;
        }
    }

    showBox(
        ctx, rich ? kRichWelcome : kPlainWelcome, QStringLiteral(u"初めての方へ"), msgbox::Icon::Information);
    fileio::createEmptyFile(fileio::pathFromModel(ctx.filePath));

    const QString folder = ctx.appFolder;
    const QString name = QString::fromLatin1(datafile::defaultFileName(rich));
    QString defaultPath = folder + QLatin1Char('/') + name;
    if (!cp932::canHold(defaultPath)) {
        // The settings file holds paths in Shift-JIS, and this folder name would come back from it with '?'
        // in it: a path no save could reach. The program folder is the current folder of both programs, so
        // the default file is named relative to it, whole.
        defaultPath = QStringLiteral("./") + name;
        showBox(ctx,
            QStringLiteral(u"プログラムのフォルダ名に、設定ファイルに記録できない文字が含まれています。\n\n")
                + folder
                + QStringLiteral(u"\n\nデータファイルは、このフォルダを基準にした名前 %1 で記録します。\n"
                                 u"このフォルダの外にあるデータファイルは、フォルダ名が Shift-JIS "
                                 u"で表せる場所にあるものだけを使えます。")
                      .arg(defaultPath),
            {}, msgbox::Icon::Information);
    }
    ctx.filePath = cp932::encode(defaultPath);
    ctx.settings.writeString("Settings", "FilePath", ctx.filePath);
    // The default file may hold data that is not in the tables; it must be loaded before anything is written
    // over it.
    if (fileio::size(defaultPath) > 0)
        datafileguard::protect(ctx.filePath);
    return MissingRoad::FirstRun;
}

// A data file saved as UTF-8 (by an editor or a spreadsheet here): read as Shift-JIS it would be mojibake,
// and the next save would turn every character it cannot hold into '?'. With the user's consent it is
// converted to Shift-JIS in place, its original kept beside it; otherwise it is not read. Loaded means the
// file now holds Shift-JIS and is to be read again; Changed, that another program changed it while the box
// was up, and it is to be read again, question and all, as it now stands.
enum class Conversion { Loaded, Refused, Changed };

Conversion convertUtf8(const LoadContext &ctx, const QString &path, string_view whole)
{
    std::string converted;
    QString kept;
    if (!askToConvertUtf8(path, whole, ctx.parent, converted, &kept)) {
        datafileguard::protect(ctx.filePath);
        return Conversion::Refused;
    }
    int errorNumber = 0;
    switch (datafilegate::rewriteAsRead(ctx.filePath, whole, converted, &errorNumber)) {
    case datafilegate::Rewrite::Written:
        return Conversion::Loaded;
    case datafilegate::Rewrite::Changed:
        return Conversion::Changed;
    case datafilegate::Rewrite::BeingWritten:
        // Not converted, so no original is kept: the copy just made holds only what the writer had written
        // so far, and would take the name the next conversion's box gives the whole original.
        fileio::removeFile(kept);
        showBox(ctx,
            QStringLiteral(u"UTF-8 のデータファイルを、ほかのプログラムが書き込んでいる途中のようなので、"
                           u"変換せず、読み込みませんでした。\n\n")
                + path + QStringLiteral(u"\n\nしばらくしてから、もう一度開いてください。"),
            {}, msgbox::Icon::Warning);
        datafileguard::protect(ctx.filePath);
        return Conversion::Refused;
    case datafilegate::Rewrite::Failed:
        break;
    }
    showBox(ctx,
        QStringLiteral(u"UTF-8 のデータファイルを変換できなかったので、読み込みませんでした。\n\n") + path
            + QStringLiteral(u"\n\n理由：") + systemerror::text(errorNumber)
            + QStringLiteral(u"\n\nこのフォルダに書き込めるか、ディスクの空き容量が足りているかを確かめてから、"
                             u"もう一度開いてください。"),
        {}, msgbox::Icon::Warning);
    datafileguard::protect(ctx.filePath);
    return Conversion::Refused;
}

// A file another program keeps changing while the load rewrites it is left as it is.
constexpr int kLoadRounds = 4;

LoadResult keepsChanging(const LoadContext &ctx, const QString &path)
{
    showBox(ctx,
        QStringLiteral(u"データファイルが、読み込んでいる間にほかのプログラムで何度も変更されたので、"
                       u"読み込みませんでした。\n\n")
            + path + QStringLiteral(u"\n\nほかのプログラムの作業が終わってから、もう一度開いてください。"),
        {}, msgbox::Icon::Warning);
    datafileguard::protect(ctx.filePath);
    return LoadResult::ReadFailed;
}

// A file the reader of this mode cannot read: one whose header is the other format's, or one that declares
// neither format and holds no row the reader can place (a text file of some other kind). Read anyway, it
// would give an empty page, and the next save would write that over it. Shows why and gives the result; a
// file this reader can take gives Loaded.
LoadResult formatVerdict(const Lines &lines, bool rich)
{
    const datafilekind::Format format = datafilekind::formatOfHeader(lines.header);
    if (format == (rich ? datafilekind::Format::Plain : datafilekind::Format::Rich))
        return LoadResult::OtherFormat;
    if (format == datafilekind::Format::Plain || format == datafilekind::Format::Rich)
        return LoadResult::Loaded;
    if (std::any_of(lines.data.begin(), lines.data.end(), datafilekind::isPlaceable))
        return LoadResult::Loaded;
    // Nothing but blank lines: nothing to lose either.
    if (blank(lines.header) && std::all_of(lines.data.begin(), lines.data.end(), blank))
        return LoadResult::Loaded;
    return LoadResult::NotDataFile;
}

LoadResult checkFormat(const LoadContext &ctx, const QString &path, const Lines &lines, bool rich)
{
    const LoadResult verdict = formatVerdict(lines, rich);
    if (verdict == LoadResult::OtherFormat) {
        const QString text = rich
            ? QStringLiteral(u"このファイルはプレーンモード（CSV 形式）のデータファイルなので、\n"
                             u"リッチモードでは読み込みませんでした。\n\n")
            : QStringLiteral(u"このファイルはリッチモード（hyrc 形式）のデータファイルなので、\n"
                             u"プレーンモードでは読み込みませんでした。\n\n");
        showBox(ctx,
            text + path
                + QStringLiteral(u"\n\nメニューの「ファイルを開く／新規作成」で選ぶと、"
                                 u"ファイルに合ったモードで開けます。"),
            {}, msgbox::Icon::Warning);
        return LoadResult::OtherFormat;
    }
    if (verdict == LoadResult::Loaded)
        return LoadResult::Loaded;
    showBox(ctx, notDataFileText(path), {}, msgbox::Icon::Warning);
    return LoadResult::NotDataFile;
}

// The rows a rich load read, read once more from the same bytes when the mirror is first looked at.
class RowsOfBytes final : public RecordTable::Later
{
public:
    explicit RowsOfBytes(std::shared_ptr<const FileBytes> bytes)
        : m_bytes(std::move(bytes))
    { }
    void read(RecordTable &table) const override { ReadDataFileBytes(m_bytes->view(), true, table); }

private:
    std::shared_ptr<const FileBytes> m_bytes;
};

// The mirror of a rich load's rows: the bytes just remembered for path (the buffer at data) read as the
// table reads, when first needed. The mirror is as many megabytes as the table, and the first page never
// looks at it; the bytes are kept anyway, for the outside-change check. Bytes that are no longer the ones
// remembered (none are, or others) leave the copy to be made now.
void mirrorLater(RecordTable &mirror, const RecordTable &records, std::string_view path, const char *data)
{
    if (const std::optional<outsidechanges::Snapshot> s = outsidechanges::current();
        s && s->path == path && s->bytes->view().data() == data) {
        mirror.later(std::make_shared<RowsOfBytes>(s->bytes));
        return;
    }
    for (int i = 0; i < RecordTable::kRows; ++i)
        if (!(mirror[i] == records[i]))
            mirror[i] = records[i];
}

LoadResult load(RecordTable &records, RecordTable &mirror, int &recordCount, const LoadContext &ctx,
    const RichColourState *colours, bool checkEncoding = true, int round = 0)
{
    if (round >= kLoadRounds)
        return keepsChanging(ctx, fileio::pathFromModel(ctx.filePath));
    const bool rich = colours != nullptr;
    const int columns = rich ? DayRecord::kColumns : DayRecord::Rich;
    const QString path = fileio::pathFromModel(ctx.filePath);
    const QByteArray native = QFile::encodeName(path);
    // Before the file's stamp is taken: a stamp this far behind it tells any later write (see below).
    const long long openedAt = fileio::nowNs();

    // Only "no such file" is a missing file. Any other reason (a folder that cannot be entered, say) keeps
    // the path: the file is there, and the first-run road would put the default file in its place. Only a
    // regular file is read; opening without blocking keeps a pipe under the name from holding us up.
    OpenFile file { ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) };
    struct stat st;
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            switch (missingFile(ctx, rich)) {
            case MissingRoad::FirstRun:
                return LoadResult::FirstRun;
            case MissingRoad::Registered:
                return LoadResult::MissingRegistered;
            case MissingRoad::PutBack:
                return load(records, mirror, recordCount, ctx, colours, checkEncoding, round + 1);
            }
        }
        // A file that is there but cannot be read is still the registered file.
        if (::stat(native.constData(), &st) == 0
            && ctx.settings.readString("Settings", "FilePath", {}, kFilePathLimit).empty())
            ctx.settings.writeString("Settings", "FilePath", ctx.filePath);
        showBox(ctx, unreadableText(path, error), {}, msgbox::Icon::Warning);
        datafileguard::protect(ctx.filePath);
        return LoadResult::ReadFailed;
    }
    // What the file was when it was opened: the outside-change check takes the bytes read as its content.
    const fileio::FileStamp opened = fileio::stampFrom(st);

    if (ctx.settings.readString("Settings", "FilePath", {}, kFilePathLimit).empty())
        ctx.settings.writeString("Settings", "FilePath", ctx.filePath);

    const QString tooLarge = QStringLiteral(u"指定されたファイルは、データ量が多すぎます");
    const QString limitCaption = QStringLiteral(u"ヒヨミ！のファイル制限");
    if (S_ISREG(st.st_mode) && st.st_size > kMaxDataFileBytes) {
        showBox(ctx, tooLarge, limitCaption, msgbox::Icon::Warning);
        datafileguard::protect(ctx.filePath);
        return LoadResult::TooLarge;
    }

    // A file whose stamp is the one its remembered bytes are trusted under holds those bytes (as a look at it
    // would find): a reload of an unchanged file reads them from memory, and hands on the same buffer.
    std::shared_ptr<const FileBytes> bytes
        = S_ISREG(st.st_mode) ? outsidechanges::keptBytes(ctx.filePath, opened) : nullptr;
    bool trusted = bytes != nullptr;
    if (!bytes) {
        // The file's bytes, the table and its mirror, and the copies on the way: a few times the file in fresh
        // memory, which is cheaper taken from the system in one step than page by page.
        if (S_ISREG(st.st_mode))
            heapreserve::reserve(static_cast<std::size_t>(st.st_size) * 4);
        std::optional<FileBytes> read;
        int error = 0;
        try {
            read = readFile(file.fd, st, error);
        } catch (const std::bad_alloc &) {
            showBox(ctx, QStringLiteral(u"メモリーを確保できませんでした"), QStringLiteral(u"ファイル読み込み"),
                msgbox::Icon::Warning);
            datafileguard::protect(ctx.filePath);
            return LoadResult::ReadFailed;
        }
        if (!read) {
            showBox(ctx, unreadableText(path, error), {}, msgbox::Icon::Warning);
            datafileguard::protect(ctx.filePath);
            return LoadResult::ReadFailed;
        }
        // The bytes are the file's under its stamp when nothing wrote it while it was read; a stamp far enough
        // behind the moment it was taken is then trusted at once, as a look trusts it.
        struct stat after;
        trusted = ::fstat(file.fd, &after) == 0 && fileio::stampFrom(after) == opened
            && outsidechanges::stampCanTell(opened, openedAt);
        bytes = std::make_shared<const FileBytes>(std::move(*read));
    }
    // What was read is measured too: the limit holds for the bytes, whatever the file system said.
    if (static_cast<long long>(bytes->size()) > kMaxDataFileBytes) {
        showBox(ctx, tooLarge, limitCaption, msgbox::Icon::Warning);
        datafileguard::protect(ctx.filePath);
        return LoadResult::TooLarge;
    }
    const string_view whole = bytes->view();

    // The data ends at a NUL byte. What follows is kept aside only so a rewrite puts it back untouched.
    Lines lines;
    const bool hasLineEnd = scanDataLines(whole, lines, rich);
    string_view text = lines.text;
    const string_view afterNul = whole.substr(text.size());

    // The scan has found any NUL already (a text holding one is no UTF-8 an editor wrote); the encoding test
    // itself stops at the first byte that is not UTF-8, which in a Shift-JIS file is its header's first.
    if (checkEncoding && afterNul.empty() && utf8text::isUtf8(whole)) {
        switch (convertUtf8(ctx, path, whole)) {
        case Conversion::Refused:
            return LoadResult::NotShiftJis;
        case Conversion::Changed:
            return load(records, mirror, recordCount, ctx, colours, true, round + 1);
        case Conversion::Loaded:
            break;
        }
        // The file now holds what the conversion wrote: read again, as no round another program took.
        return load(records, mirror, recordCount, ctx, colours, false, round);
    }

    // A load that leaves records unread keeps the file from the writers, as a refused one: a save would
    // write back only what was read. Saving under another name is not held back.
    const auto finishLoaded = [&](Unread unread) {
        if (unread == Unread::Nothing)
            datafileguard::release(ctx.filePath);
        else
            datafileguard::protect(ctx.filePath,
                unread == Unread::MoreLines ? datafileguard::Reason::TooManyLines
                                            : datafileguard::Reason::Truncated);
        // Rows past the 3000th have their warning; a file whose data stops early says so now, or the user
        // first hears of the rows it does not show when a save is refused.
        if (unread == Unread::Rest)
            showBox(ctx, partlyReadText(path), {}, msgbox::Icon::Warning);
        return LoadResult::Loaded;
    };

    if (text.empty()) {
        records.clear();
        clearColumns(mirror, columns);
        recordCount = 0;
        const Unread unread = lines.unread;
        outsidechanges::rememberRead(ctx.filePath, bytes, opened, trusted);
        outsidechanges::noteHeldAsRemembered(ctx.filePath, rich, records);
        return finishLoaded(unread);
    }

    if (!hasLineEnd) {
        showBox(ctx, notDataFileText(path), {}, msgbox::Icon::Warning);
        datafileguard::protect(ctx.filePath);
        return LoadResult::NoLineEnd;
    }
    if (const LoadResult format = checkFormat(ctx, path, lines, rich); format != LoadResult::Loaded) {
        datafileguard::protect(ctx.filePath);
        return format;
    }
    const Unread unread = lines.unread;
    const int n = static_cast<int>(lines.data.size());
    if (n >= kLineWarningFrom)
        showBox(ctx, QString::number(n) + kLineWarning, {}, msgbox::Icon::None);

    std::string rewritten; // the text after the colour step, when it runs
    if (rich && colours->richMode == 1) {
        const string_view colourText = take(lines.header, static_cast<long long>(kRichHeaderTextLen));
        const unsigned long long stored = storedColour(lines.header);
        const bool run = (colours->kijiColourChanged == 1 && stored == colours->kijiColourBefore)
            || stored != colours->kijiCKongetsu;
        if (run) {
            const auto storedColour = static_cast<COLORREF>(stored);
            rewritten.reserve(text.size() + 64);
            const std::size_t headerEnd
                = static_cast<std::size_t>(lines.header.data() - text.data()) + lines.header.size();
            if (colourText.empty()) {
                rewritten.append(text, 0, headerEnd);
            } else {
                rewritten.append(text, 0, headerEnd - colourText.size());
                rewritten += std::to_string(colours->kijiCKongetsu);
            }
            rewritten.append(text, headerEnd, std::string::npos);
            const std::string from = colourEntry(storedColour);
            const std::string to = colourEntry(colours->kijiCKongetsu);
            if (from != to)
                rewritten = datafile::replaceAll(rewritten, from, to, datafile::Match::Characters);
            if (const std::size_t whole = rewritten.size() + afterNul.size();
                static_cast<long long>(whole) > kMaxDataFileBytes) {
                // Written, the file would be refused at the next load: it stays as it is (and is remembered
                // so), the tables take the new colour, and the user hears why.
                showBox(ctx, tooLargeText(whole), {}, msgbox::Icon::Warning);
            } else if (unread == Unread::Rest) {
                // A file whose data stops early may be one another program is still writing, and its box
                // promises it is not written over: it stays as it is, and the tables take the new colour. A
                // load that reads it whole rewrites it.
            } else {
                // Through the gate's last look: a file another program changed since it was read here is
                // read again, never written over with the colours of what it held before.
                std::string wholeFile = rewritten;
                wholeFile.append(afterNul);
                int errorNumber = 0;
                fileio::FileStamp stamp;
                bool written = false;
                switch (
                    datafilegate::rewriteAsRead(ctx.filePath, bytes->view(), wholeFile, &errorNumber, &stamp)) {
                case datafilegate::Rewrite::Changed:
                    return load(records, mirror, recordCount, ctx, colours, checkEncoding, round + 1);
                case datafilegate::Rewrite::Failed:
                    showBox(ctx, cannotWriteText(errorNumber, ctx.filePath), {}, msgbox::Icon::None);
                    datafileguard::protect(ctx.filePath);
                    return LoadResult::RewriteFailed;
                case datafilegate::Rewrite::BeingWritten:
                    // Another program holds the file open and writes on into it: it stays as it is, the
                    // tables take the new colour, and a later load rewrites it.
                    break;
                case datafilegate::Rewrite::Written:
                    written = true;
                    break;
                }
                if (written) {
                    outsidechanges::remember(ctx.filePath, std::move(wholeFile), stamp);
                    bytes.reset();
                }
            }
            // The rewritten text has no NUL; what lay behind one is still unread, as before.
            scanDataLines(rewritten, lines, rich);
        }
    }

    // The rows are dense and every one has its year, so the row after them ends the table. A rich file's
    // mirror is read from the same bytes when it is first needed, not copied now (see mirrorLater).
    const bool mirrorFromBytes = rich && bytes && rewritten.empty();
    recordCount = datafilerows::read(lines, rich, records, mirror, mirrorFromBytes ? 0 : columns);
    if (bytes && !rewritten.empty()) {
        // The file kept its colours (too large to rewrite, its data stops early, or it is being written)
        // while the table took the new ones: the table's texts are the ones held.
        outsidechanges::noteHeld(ctx.filePath, records);
        outsidechanges::rememberRead(ctx.filePath, bytes, opened, trusted);
        return finishLoaded(unread);
    }
    // The rows are read: the bytes they were read from are what the file held, and are handed over whole;
    // they are the texts held as well.
    if (bytes)
        outsidechanges::rememberRead(ctx.filePath, bytes, opened, trusted);
    if (mirrorFromBytes)
        mirrorLater(mirror, records, ctx.filePath, whole.data());
    outsidechanges::noteHeldAsRemembered(ctx.filePath, rich, records);
    return finishLoaded(unread);
}

} // namespace

LoadResult LoadPlainDataFile(
    RecordTable &records, RecordTable &mirror, int &recordCount, const LoadContext &ctx)
{
    // A write still ending behind a month step comes from these tables, or goes to this file.
    pendingwrite::settle();
    return load(records, mirror, recordCount, ctx, nullptr);
}

LoadResult LoadRichDataFile(RecordTable &records, RecordTable &mirror, int &recordCount,
    const LoadContext &ctx, const RichColourState &colours)
{
    pendingwrite::settle();
    return load(records, mirror, recordCount, ctx, &colours);
}

namespace {

// The rows of scanned lines into records, in table order, without the load's messages; what was left unread.
Unread readRows(const Lines &lines, bool rich, RecordTable &records)
{
    RecordTable unused;
    datafilerows::read(lines, rich, records, unused, 0);
    return lines.unread;
}

} // namespace

ParseResult ReadDataFileBytes(std::string_view bytes, bool rich, RecordTable &records)
{
    Lines lines;
    const bool hasLineEnd = scanDataLines(bytes, lines, rich);
    records.clear();
    if (lines.text.empty())
        return lines.unread == Unread::Nothing ? ParseResult::Complete : ParseResult::Truncated;
    if (!hasLineEnd)
        return ParseResult::NotDataFile;
    switch (readRows(lines, rich, records)) {
    case Unread::Nothing:
        return ParseResult::Complete;
    case Unread::MoreLines:
        return ParseResult::TooManyLines;
    case Unread::Rest:
        break;
    }
    return ParseResult::Truncated;
}

CheckedRead ReadDataFileChecked(
    std::string_view bytes, bool rich, RecordTable &records, std::optional<COLORREF> articleColour)
{
    records.clear();
    if (static_cast<long long>(bytes.size()) > kMaxDataFileBytes)
        return CheckedRead::TooLarge;
    if (bytes.find('\0') == string_view::npos && utf8text::isUtf8(bytes))
        return CheckedRead::NotShiftJis;
    Lines lines;
    const bool hasLineEnd = scanDataLines(bytes, lines, rich);
    if (lines.text.empty())
        return lines.unread == Unread::Nothing ? CheckedRead::Complete : CheckedRead::Truncated;
    if (!hasLineEnd)
        return CheckedRead::NoLineEnd;
    switch (formatVerdict(lines, rich)) {
    case LoadResult::OtherFormat:
        return CheckedRead::OtherFormat;
    case LoadResult::NotDataFile:
        return CheckedRead::NotDataFile;
    default:
        break;
    }
    const Unread unread = readRows(lines, rich, records);
    // Rows written under another article colour (an older copy put back, the rest of a file a load read only
    // in part) take the colour of now, as the load's colour step gives them: the next write puts that colour
    // in the header, and rows kept in the old one would keep a colour nobody chose.
    if (rich && articleColour) {
        const unsigned long long stored = storedColour(lines.header);
        const std::string from = colourEntry(static_cast<COLORREF>(stored));
        const std::string to = colourEntry(*articleColour);
        if (stored != *articleColour && from != to)
            for (int i = 0, n = records.count(); i < n; ++i)
                for (std::string &field : records[i].f)
                    if (field.find(from) != std::string::npos)
                        field = datafile::replaceAll(field, from, to, datafile::Match::Characters);
    }
    switch (unread) {
    case Unread::Nothing:
        return CheckedRead::Complete;
    case Unread::MoreLines:
        return CheckedRead::TooManyLines;
    case Unread::Rest:
        break;
    }
    return CheckedRead::Truncated;
}

bool askToConvertUtf8(
    const QString &path, std::string_view whole, QWidget *parent, std::string &converted, QString *kept)
{
    constexpr int kDaysNamed = 10;
    datafilekind::Converted c = datafilekind::fromUtf8(whole);
    const QString keep = utf8text::keepPathFor(path);
    QString text = QStringLiteral(u"このデータファイルは文字コードが UTF-8 で保存されています。\n\n") + path
        + QStringLiteral(
            u"\n\nヒヨミ！のデータファイルは Shift-JIS なので、Shift-JIS に変換して読み込みます。\n"
            u"元のファイルは\n")
        + keep + QStringLiteral(u"\nとして残します。");
    if (!c.lossyDays.isEmpty()) {
        text += QStringLiteral(
                    u"\n\n次の日の記事には Shift-JIS で表せない文字があり、変換すると「?」になります：\n")
            + c.lossyDays.mid(0, kDaysNamed).join(QStringLiteral(u"、"));
        if (c.lossyDays.size() > kDaysNamed)
            text += QStringLiteral(u" ほか %1 件").arg(c.lossyDays.size() - kDaysNamed);
    }
    text += QStringLiteral(
        u"\n\n変換してよろしいですか？\n"
        u"（キャンセルすると、このファイルは読み込みません。ヒヨミ！で開くには、テキストエディタなどで"
        u"文字コードを Shift-JIS にして保存し直してください）");
    if (msgbox::show(text, QStringLiteral(u"文字コードの確認"), msgbox::Buttons::OkCancel,
            msgbox::Icon::Question, parent)
        != msgbox::IdOk)
        return false;
    QString why;
    int errorNumber = 0;
    // The kept original is a new file, the user's alone like the notes it holds, and never put in place of
    // something that took its name since the box named it.
    if (!fileio::writeNewFile(keep, whole, &why, &errorNumber)) {
        // A name taken meanwhile is no matter of space or permission: the next try picks a free one.
        const QString next = errorNumber == EEXIST
            ? QStringLiteral(u"\n\n元のファイルを残す名前\n") + keep
                + QStringLiteral(u"\nが、確かめている間にほかのプログラムに使われました。\n"
                                 u"もう一度開くと、空いている別の名前で残します。")
            : QStringLiteral(u"\n\nこのフォルダに書き込めるか、ディスクの空き容量が足りているかを確かめてから、"
                             u"もう一度開いてください。");
        msgbox::show(
            QStringLiteral(u"UTF-8 のデータファイルを変換できなかったので、読み込みませんでした。\n\n") + path
                + (why.isEmpty() ? QString() : QStringLiteral(u"\n\n理由：") + why) + next,
            {}, msgbox::Buttons::Ok, msgbox::Icon::Warning, parent);
        return false;
    }
    converted = std::move(c.bytes);
    if (kept)
        *kept = keep;
    return true;
}
