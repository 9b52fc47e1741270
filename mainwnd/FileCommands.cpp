// The data-file commands of the main window: open or create, the recent files and their history, save and
// save as, and the data list. The work itself is done by the records and specific-day models; these members
// gather what they need, call them and bring the window up to date.
#include "mainwnd/CHiyomiDlg.h"
#include "mainwnd/DataFileMode.h"

#include "dialogs/CDlgDeleteRecent.h"
#include "dialogs/CDlgIchiran.h"
#include "mainwnd/MainMenus.h"
#include "mainwnd/MonthRange.h"
#include "mainwnd/SettingsNotWritten.h"
#include "platform/Cp932.h"
#include "platform/DataFileDialog.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "records/DataFileGuard.h"
#include "records/DataFileKind.h"
#include "records/DataFileLoader.h"
#include "records/RecentFiles.h"
#include "tokuteibi/SectionReattach.h"
#include "tokuteibi/TokuteibiSection.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sys/stat.h>

namespace {

const QString kModeCaption = QStringLiteral(u"モード変更の確認");
const QString kToRich
    = QStringLiteral(u"現在プレーンモードですが\nhyrc ファイルが選択されたのでリッチモードで開きます\n\n"
                     u"その後、プレーンモードを続けるには\n「スタイル設定」でプレーンモードに戻してください\n"
                     u"その場合、この hyrc ファイルの文字装飾情報はなくなります");
const QString kToPlain
    = QStringLiteral(u"現在リッチモードですが\nCSV ファイルが選択されたのでプレーンモードで開きます\n\n"
                     u"その後、リッチモードを続けるには\n「スタイル設定」でリッチモードに切り替えてください");
// Both spellings of each extension: names on this file system keep their letter case.
const QString kPlainFilter = QStringLiteral(u"コンマ区切りテキストファイル (*.CSV *.csv)");
const QString kRichFilter = QStringLiteral(u"ヒヨミ！用データファイル (*.hyrc *.HYRC)");

QString titleFor(const std::string &path)
{
    return QStringLiteral(u"ヒヨミ！ - ") + cp932::decode(path);
}

bool endsWith(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

void refusePath(CHiyomiDlg &d, const QString &path)
{
    msgbox::show(QStringLiteral(u"データファイルのパスに使えない文字が含まれています。\n"
                                u"別の名前や場所のファイルを選んでください。\n\n")
            + path,
        {}, msgbox::Buttons::Ok, msgbox::Icon::Warning, &d);
}

// Runs the file chooser for the window and gives the chosen path, or an empty one when the user cancelled
// or chose a path a data file cannot have (after saying so). The program folder is current again afterwards.
QString chooseDataFilePath(CHiyomiDlg &d, datafiledialog::Request request)
{
    request.parent = &d;
    const QString chosen = datafiledialog::choose(request);
    QDir::setCurrent(d.m_appFolder);
    if (chosen.isEmpty())
        return {};
    if (!tokuteibi::isUsableDataFilePath(chosen)) {
        refusePath(d, chosen);
        return {};
    }
    return chosen;
}

// The page is saved before another file becomes current. When that fails the command stops: the typed
// text exists only in this file's tables, and loading another file would replace them.
bool saveBeforeSwitch(CHiyomiDlg &d)
{
    if (d.SaveIfModified())
        return true;
    msgbox::show(QStringLiteral(u"入力した内容を保存できなかったので、ファイルを切り替えませんでした。"), {},
        msgbox::Buttons::Ok, msgbox::Icon::Warning, &d);
    return false;
}

// True when nothing is at the path any more: the file was moved, renamed or deleted since it was used. Any
// other reason a look fails (a folder that cannot be entered) is the loader's to report.
bool isGone(const std::string &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(fileio::pathFromModel(path)).constData(), &st) != 0 && errno == ENOENT;
}

// A recent entry whose file is gone: the current file stays as it is (nothing is created at the old path,
// no first-run greeting), and the user may drop the entry.
void offerToDropGoneEntry(CHiyomiDlg &d, int k)
{
    const std::string path = d.m_recentFiles[static_cast<std::size_t>(k)];
    const QString text
        = QStringLiteral(u"ファイルが見つかりません。移動または削除された可能性があります。\n\n")
        + cp932::decode(path) + QStringLiteral(u"\n\n現在のファイル\n") + cp932::decode(d.m_FilePath)
        + QStringLiteral(
            u"\nを引き続き使います。\n"
            u"ファイルを移動したときは、「ファイルを開く／新規作成」で移動先のファイルを選んでください。"
            u"\n\nこのファイルを「最近使ったファイル」の一覧から削除しますか？");
    if (msgbox::show(text, {}, msgbox::Buttons::YesNo, msgbox::Icon::Warning, &d) != msgbox::IdYes)
        return;
    std::array<bool, recentfiles::kEntries> checked {};
    checked[static_cast<std::size_t>(k)] = true;
    ProfileFile ini(programinfo::settingsFilePath());
    const recentfiles::List shown = d.m_recentFiles;
    recentfiles::removeChecked(shown, recentfiles::count(shown), checked, ini, &d.m_recentFiles);
}

// What the mode question says the file is.
enum class Named {
    ByName, // the user chose a file whose extension is the one of its format (or which only its name tells)
    ByContent, // the user chose a file whose header names the other format than its extension
    SetFile, // nobody chose it: the data file the settings name, at the start or a reload
};

// The question when the file's header, not its name, calls for the switch: what the file is, and which.
QString modeQuestionByContent(std::string_view path, bool toRich, Named named)
{
    const QString kind = toRich ? QStringLiteral(u"リッチモード（hyrc 形式）")
                                : QStringLiteral(u"プレーンモード（CSV 形式）");
    QString text = named == Named::SetFile
        ? QStringLiteral(u"設定されているデータファイルは、\n%1のデータファイルです\n").arg(kind)
        : QStringLiteral(u"このファイルは%1のデータファイルです\n").arg(kind);
    text += cp932::decode(path) + QStringLiteral("\n\n");
    if (toRich)
        return text
            + QStringLiteral(u"現在プレーンモードなので、リッチモードに切り替えて開きます\n\n"
                             u"その後、プレーンモードを続けるには\n「スタイル設定」でプレーンモードに戻してください\n"
                             u"その場合、このファイルの文字装飾情報はなくなります");
    return text
        + QStringLiteral(u"現在リッチモードなので、プレーンモードに切り替えて開きます\n\n"
                         u"その後、リッチモードを続けるには\n「スタイル設定」でリッチモードに切り替えてください");
}

bool askModeSwitch(CHiyomiDlg &d, std::string_view path, bool toRich, Named named)
{
    const QString text = named == Named::ByName ? (toRich ? kToRich : kToPlain)
                                                : modeQuestionByContent(path, toRich, named);
    return msgbox::show(text, kModeCaption, msgbox::Buttons::OkCancel, msgbox::Icon::None, &d)
        == msgbox::IdOk;
}

// Whether a chosen file's name says the format its header says ("x.csv" is a CSV file too).
Named namedFor(std::string_view path, bool rich)
{
    const QString name = cp932::decode(path);
    const QString extension = rich ? QStringLiteral(".hyrc") : QStringLiteral(".CSV");
    return name.endsWith(extension, Qt::CaseInsensitive) ? Named::ByName : Named::ByContent;
}

// The mode a file opens in. A file that says in its header which format it is opens in that format's mode; a
// new, empty or unlabelled one goes by its extension (exact, with case): a .hyrc file in plain mode and a
// .CSV file in rich mode. Either way the switch is asked first. False when the user cancelled.
bool askMode(CHiyomiDlg &d, std::string_view path, int &mode)
{
    mode = d.m_RichMode;
    const datafilekind::Format format = datafilekind::formatOfFile(fileio::pathFromModel(path));
    if (format == datafilekind::Format::Rich || format == datafilekind::Format::Plain) {
        const int wanted = format == datafilekind::Format::Rich ? 1 : 0;
        if (mode == wanted)
            return true;
        if (!askModeSwitch(d, path, wanted == 1, namedFor(path, wanted == 1)))
            return false;
        mode = wanted;
        return true;
    }
    if (mode == 0 && endsWith(path, "hyrc")) {
        if (!askModeSwitch(d, path, true, Named::ByName))
            return false;
        mode = 1;
    }
    if (mode == 1 && endsWith(path, "CSV")) {
        if (!askModeSwitch(d, path, false, Named::ByName))
            return false;
        mode = 0;
    }
    return true;
}

enum class Switched {
    Loaded, // the file is current and its records are in the tables
    FirstRun, // the file was missing: the loader made the program folder's default file current
    Failed, // the file did not load: the previous file is still current, untouched
};

// Makes path the current data file in the given mode and loads it. The file is loaded into copies of the
// tables first, so a file that is refused or cannot be read changes nothing: the previous file stays
// current with its records, and the user is told.
Switched loadAsCurrent(CHiyomiDlg &d, const std::string &path, int mode)
{
    ProfileFile ini(programinfo::settingsFilePath());
    const std::string oldPath = d.m_FilePath;
    const int oldMode = d.m_RichMode;
    const bool hadKey = ini.hasKey("Settings", "FilePath");
    const std::string oldKey = ini.readString("Settings", "FilePath", {}, std::string::npos);

    d.m_FilePath = path;
    d.m_RichMode = mode;
    // The loader looks up a missing file's specific days by the path the settings file holds.
    ini.writeString("Settings", "FilePath", path);

    // The load writes the file's rows over every row of the records (and empties the rest), so they start
    // empty rather than as a copy of the megabytes they replace. A plain load keeps the mirror's rich column:
    // the mirror is copied, which leaves a mirror still waiting for its rows unread.
    auto records = std::make_unique<RecordTable>();
    auto mirror = std::make_unique<RecordTable>(d.m_recordsMirror);
    int count = d.m_recordCount;
    const LoadContext ctx { d.m_FilePath, d.m_appFolder, ini, &d };
    LoadResult r;
    if (mode == 0) {
        r = LoadPlainDataFile(*records, *mirror, count, ctx);
    } else {
        RichColourState colours;
        colours.richMode = 1;
        colours.kijiCKongetsu = d.m_settings.colours.months[ColourSettings::Kongetsu].article;
        colours.kijiColourBefore = d.m_kijiColourBefore;
        colours.kijiColourChanged = d.m_kijiColourChanged;
        r = LoadRichDataFile(*records, *mirror, count, ctx, colours);
    }

    if (loaded(r) || r == LoadResult::FirstRun) {
        if (loaded(r)) {
            d.m_records = std::move(*records);
            d.m_recordsMirror = std::move(*mirror);
            d.m_recordCount = count;
        }
        if (mode != oldMode)
            ini.writeInt("Settings", "RichMode", mode);
        d.m_settings.RichMode = mode;
        d.m_settings.FilePath = d.m_FilePath;
        return loaded(r) ? Switched::Loaded : Switched::FirstRun;
    }

    d.m_FilePath = oldPath;
    d.m_RichMode = oldMode;
    if (hadKey)
        ini.writeString("Settings", "FilePath", oldKey);
    else
        ini.deleteKey("Settings", "FilePath");
    msgbox::show(cp932::decode(path) + QStringLiteral(u"\n\nを開けなかったので、\n") + cp932::decode(oldPath)
            + QStringLiteral(u"\nを引き続き使います。"),
        {}, msgbox::Buttons::Ok, msgbox::Icon::Warning, &d);
    return Switched::Failed;
}

} // namespace

// Everything that follows a switch of the data file: the title, the specific days carried over from a
// renamed file, the page, and the windows that show the old file. After the loader's first-run road the
// tables still hold the previous file's records: they are no fingerprint of the new file, and the page is
// filled by a reload of it.
static void afterSwitch(CHiyomiDlg &d, bool loaded, bool reload)
{
    d.setWindowTitle(titleFor(d.m_FilePath));
    if (loaded)
        d.ReattachTokuteibiSection();
    d.m_tokuteibiTable.clear();
    if (reload || !loaded) {
        d.FillMonthPage(1);
    } else {
        d.LoadTokuteibiTable();
        d.FillMonthPage(0);
    }
    d.update();
    // The album windows show days of the old file.
    d.m_albums.closeAll();
    d.DestroyYokugetsu();
    if (d.m_Yokugetsu == 1)
        d.OpenYokugetsu();
    d.NenrinRestart();
}

void matchModeToDataFile(CHiyomiDlg &d)
{
    const datafilekind::Format format = datafilekind::formatOfFile(fileio::pathFromModel(d.m_FilePath));
    if (format != datafilekind::Format::Rich && format != datafilekind::Format::Plain)
        return;
    const int wanted = format == datafilekind::Format::Rich ? 1 : 0;
    if (d.m_RichMode == wanted || !askModeSwitch(d, d.m_FilePath, wanted == 1, Named::SetFile))
        return;
    d.m_RichMode = wanted;
    d.m_settings.RichMode = wanted;
    ProfileFile(programinfo::settingsFilePath()).writeInt("Settings", "RichMode", wanted);
}

void CHiyomiDlg::OnFileOpen()
{
    if (!saveBeforeSwitch(*this))
        return;
    datafiledialog::Request request;
    request.mode = datafiledialog::Mode::OpenOrNew;
    request.caption = QStringLiteral(u"ファイルを開く／新規作成");
    request.filters = m_RichMode == 0 ? QStringList { kPlainFilter, kRichFilter }
                                      : QStringList { kRichFilter, kPlainFilter };
    request.defaultSuffix = m_RichMode == 0 ? QStringLiteral("CSV") : QStringLiteral("hyrc");
    request.initialPath = m_FilePath.empty()
        ? (m_RichMode == 0 ? QStringLiteral("*.CSV") : QStringLiteral("*.hyrc"))
        : cp932::decode(m_FilePath);
    const QString chosen = chooseDataFilePath(*this, request);
    if (chosen.isEmpty())
        return;
    const std::string path = cp932::encode(chosen);
    int mode = m_RichMode;
    if (!askMode(*this, path, mode))
        return;
    // A name that does not exist yet is how a new data file is made.
    if (!fileio::exists(chosen)) {
        QString why;
        if (!fileio::createEmptyFile(chosen, &why)) {
            msgbox::show(QStringLiteral(u"データファイルを作成できませんでした。\n\n") + chosen
                    + (why.isEmpty() ? QString() : QStringLiteral(u"\n\n理由：") + why)
                    + QStringLiteral(u"\n\n書き込みのできるフォルダを選んで、もう一度作成してください。"),
                {}, msgbox::Buttons::Ok, msgbox::Icon::Warning, this);
            return;
        }
    }
    const Switched s = loadAsCurrent(*this, path, mode);
    if (s == Switched::Failed)
        return;
    if (s == Switched::Loaded)
        PushRecentFile(m_FilePath);
    afterSwitch(*this, s == Switched::Loaded, false);
    raise();
    activateWindow();
    if (s == Switched::Loaded && !settingsnotice::remembers(m_FilePath))
        settingsnotice::tellNotWritten(this, m_FilePath);
}

void CHiyomiDlg::OnRecentFile(int id)
{
    if (!saveBeforeSwitch(*this))
        return;
    const int k = id - mainmenus::ID_RECENT_FILE0;
    if (k < 0 || k >= recentfiles::kEntries)
        return;
    const std::string path = m_recentFiles[static_cast<std::size_t>(k)];
    if (path.empty())
        return;
    if (!tokuteibi::isUsableDataFilePath(std::string_view(path))) {
        refusePath(*this, cp932::decode(path));
        return;
    }
    if (isGone(path)) {
        offerToDropGoneEntry(*this, k);
        return;
    }
    int mode = m_RichMode;
    if (!askMode(*this, path, mode))
        return;
    const Switched s = loadAsCurrent(*this, path, mode);
    if (s == Switched::Failed)
        return;
    ProfileFile ini(programinfo::settingsFilePath());
    recentfiles::moveToFront(m_recentFiles, k, ini);
    afterSwitch(*this, s == Switched::Loaded, true);
    if (s == Switched::Loaded && !settingsnotice::remembers(m_FilePath))
        settingsnotice::tellNotWritten(this, m_FilePath);
}

void CHiyomiDlg::OnDeleteRecent()
{
    CDlgDeleteRecent d(this);
    d.m_mainList = &m_recentFiles;
    d.DoModal();
}

void CHiyomiDlg::OnFileSave()
{
    SaveIfModified();
}

void CHiyomiDlg::OnFileSaveAs()
{
    // A write still ending behind a month step ends first, into the file it was for: the page's text taken
    // below goes to the new file only, and a failure of that write is told before the name is asked.
    datafilegate::settle();
    datafiledialog::Request request;
    request.mode = datafiledialog::Mode::Save;
    request.caption = QStringLiteral(u"別のファイル名で保存");
    request.filters = { m_RichMode == 0 ? kPlainFilter : kRichFilter };
    request.defaultSuffix = m_RichMode == 0 ? QStringLiteral("CSV") : QStringLiteral("hyrc");
    request.initialPath = m_RichMode == 0 ? QStringLiteral(u"（ここに名前を入れる）.CSV")
                                          : QStringLiteral(u"（ここに名前を入れる）.hyrc");
    const QString chosen = chooseDataFilePath(*this, request);
    if (chosen.isEmpty())
        return;

    // The new file is written first; only a file that was written becomes the current one.
    const std::string oldPath = m_FilePath;
    const std::string newPath = cp932::encode(chosen);
    const bool everythingTyped = m_dirty != 1 || CommitMonthPage();
    if (newPath != oldPath)
        TakeInBeforeSaveAs(newPath);
    m_FilePath = newPath;
    if (SaveDataFile() != SaveResult::Saved) {
        m_FilePath = oldPath;
        if (m_dirty == 1) {
            m_saveFailed = true;
            ResetSaveButton();
        }
        ShowOutsideChanges();
        return;
    }

    // The specific days go with the records: the new file's section becomes a copy of the old one, whole,
    // so no key the new path had before can add a stranger's day.
    ProfileFile ini(programinfo::settingsFilePath());
    const std::string oldSection = tokuteibi::sectionName(oldPath);
    const std::string newSection = tokuteibi::sectionName(newPath);
    bool sectionCopied = true;
    if (!oldPath.empty() && !ProfileFile::sectionNamesEqual(oldSection, newSection)) {
        const ProfileFile::Entries entries = ini.readSection(oldSection);
        if (!entries.empty())
            sectionCopied = ini.writeSection(newSection, entries);
        else if (!ini.readSection(newSection).empty())
            sectionCopied = ini.deleteSection(newSection);
    }
    PushRecentFile(newPath);
    ini.writeString("Settings", "FilePath", newPath);
    m_settings.FilePath = newPath;
    setWindowTitle(titleFor(newPath));
    // Text the record limit kept out is in neither file: the page stays modified for it.
    if (m_dirty == 1 && everythingTyped) {
        m_dirty = 0;
        m_saveFailed = false;
        MarkPageSaved();
    }
    ShowOutsideChanges();
    if (!sectionCopied || !settingsnotice::remembers(m_FilePath))
        settingsnotice::tellNotWritten(this, m_FilePath);
}

void CHiyomiDlg::TakeInBeforeSaveAs(const std::string &newPath)
{
    // The new file is made from the table: what another program changed in the current file comes along.
    const datafilegate::TakeIn t = datafilegate::takeIn(m_records, dataFileTarget(), asking(), this);
    if (t == datafilegate::TakeIn::Merged) {
        m_recordCount = m_records.count();
        copyIntoMirror(m_records, m_recordsMirror);
        m_outsideMerged = true;
        return;
    }
    // A file that now reads other than as it was read (rewritten elsewhere, half written, over the limit)
    // cannot come along: the user hears that it stays where it is.
    if (t != datafilegate::TakeIn::Refused
        || !datafileguard::endsWhenReadWhole(datafileguard::reasonFor(m_FilePath)))
        return;
    msgbox::show(
        QStringLiteral(u"いまのデータファイルは、ヒヨミ！が読み込んだあとにほかのプログラムで書き換えられて"
                       u"いて、その内容を取り込めませんでした。\n"
                       u"取り込めなかった内容は新しいファイルには入らず、元のファイルにそのまま残ります。\n\n"
                       u"元のファイル：\n")
            + cp932::decode(m_FilePath) + QStringLiteral(u"\n\n新しいファイル：\n") + cp932::decode(newPath)
            + QStringLiteral(u"\n\n必要なら、あとで元のファイルを開いて確かめてください。"),
        {}, msgbox::Buttons::Ok, msgbox::Icon::Information, this);
}

void CHiyomiDlg::ReattachTokuteibiSection()
{
    ProfileFile ini(programinfo::settingsFilePath());
    tokuteibi::reattachSection(ini, m_records, m_FilePath);
}

void CHiyomiDlg::OnIchiran()
{
    SaveIfModified();
    CDlgIchiran d(this);
    d.m_rows.clear();
    for (int row = 0; row < RecordTable::kRows && !m_records[row].empty(); ++row) {
        const DayRecord &r = m_records[row];
        d.m_rows.push_back(
            { r[DayRecord::Year], r[DayRecord::Month], r[DayRecord::Day], r[DayRecord::Plain] });
    }
    d.m_upward = m_settings.IchiranUpward;
    d.m_appFolder = m_appFolder;
    d.DoModal();
    m_settings.IchiranUpward = d.m_upward;
    if (d.m_selYear <= 0)
        return;
    // A damaged record can carry any number: the month shown stays within the page's range.
    const int year = std::clamp(d.m_selYear, monthrange::kFirstYear - 1, monthrange::kLastYear + 1);
    const int month = std::clamp(d.m_selMonth, 1, 12);
    m_monthOffset = monthrange::clampOffset(
        monthrange::offsetFor(year, month - 1, m_today.year, m_today.month), m_today.year, m_today.month);
    FillMonthPage(0);
    update();
    if (m_pYokugetsu)
        RefillYokugetsu();
}
