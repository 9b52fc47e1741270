/*
 * Runs one album window of thumbnails for a single day, with the images kept in an AlbumModel and
 * drawn by an AlbumView. Menu commands, drops and clicks change m_album, then stop any pending
 * render, call RenderAlbum and emit handOver with the day's list and date. A single click only
 * selects and schedules a render 500 ms later, which a double click cancels. An event filter turns
 * Ctrl+T and Ctrl+U into toggles of transparency and caption. Closing emits closing, hides the
 * window and deletes it later, and the destructor then saves the geometry of a placed window.
 */
#include "dialogs/CDlgGazoBase.h"

#include "dialogs/AlbumPlacement.h"
#include "dialogs/AlbumView.h"
#include "platform/Choosers.h"
#include "platform/Cp932.h"
#include "platform/EdgeSizing.h"
#include "platform/FileIo.h"
#include "platform/HelpViewer.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "platform/ShellOpen.h"

#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kFull = QStringLiteral(u"１日に登録できる画像は最大100個です");
const QString kReachedLimit
    = QStringLiteral(u"画像の登録数が100個になりました\nドロップされた101個目以後の画像は登録されません");
const QString kDeleteAllQuestion = QStringLiteral(
    u"登録画像をすべて削除していいですか？\n\n（ハードディスクから消去されることはありません）");
const QString kNothingSelected = QStringLiteral(u"画像が未登録または選択されていません");

// Existence test handed to AlbumModel::split; it receives each path as CP932 bytes.
bool existsInModel(const std::string &cp932Path)
{
    return fileio::exists(fileio::pathFromModel(cp932Path));
}

} // namespace

CDlgGazoBase::CDlgGazoBase(const AlbumOpenData &data, int windowNumber, QWidget *parent)
    : QDialog(parent)
    , m_owner(data.owner)
    , m_appFolder(data.appFolder)
    , m_recordCount(data.recordCount)
    , m_year(data.year)
    , m_month(data.month)
    , m_day(data.day)
    , m_Nengetsu(data.Nengetsu)
    , m_AlbumTitleBar(data.AlbumTitleBar)
    , m_AlbumToumeido(std::clamp(data.AlbumToumeido, 0, 100))
    , m_ThumbnailHeight(albumplacement::clampThumbnailHeight(data.ThumbnailHeight))
    , m_windowNumber(windowNumber)
{
    // Until the page has its slots the list waits here; the first render splits it.
    m_album.split(data.imageList, existsInModel);

    // Makes the dialog a free top-level window with minimise and maximise buttons; applyCaption
    // later adds or removes the frameless flag on top of these.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
    setSizeGripEnabled(false);
    // Without its caption the album keeps a border to size it by.
    new EdgeSizing(this);

    m_view = new AlbumView(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_renderTimer = new QTimer(this);
    m_renderTimer->setSingleShot(true);
    // The timer is single-shot and OnImageClick restarts it, so only the last click within 500 ms
    // leads to a render.
    connect(m_renderTimer, &QTimer::timeout, this, [this] { OnTimer(TIMER_RENDER); });

    connect(m_view, &AlbumView::imageClicked, this, &CDlgGazoBase::OnImageClick);
    connect(m_view, &AlbumView::imageDoubleClicked, this, &CDlgGazoBase::OnImageDblClick);
    connect(m_view, &AlbumView::imagePressed, this, [this](int) { OnImageMouseDown(); });
    connect(m_view, &AlbumView::imageReleased, this, [this](int) { OnImageMouseUp(); });
    connect(m_view, &AlbumView::bodyPressed, this, &CDlgGazoBase::OnBodyMouseDown);
    connect(m_view, &AlbumView::bodyReleased, this, &CDlgGazoBase::OnBodyMouseUp);
    connect(m_view, &AlbumView::bodyMoved, this, &CDlgGazoBase::OnBodyMouseMove);
    connect(m_view, &AlbumView::bodyDoubleClicked, this, &CDlgGazoBase::OnBodyDblClick);
    // A release anywhere ends a thumbnail press, so a press that never came back up over a thumbnail does not
    // leave every later drop ignored.
    connect(m_view, &AlbumView::mouseReleased, this, [this] { m_imagePressed = 0; });
    // The menu is built afresh for each request; the chosen action's data is the command id passed
    // to runCommand, and the menu is deleted once exec returns.
    connect(m_view, &AlbumView::contextMenuWanted, this, [this](QPoint global) {
        QMenu *menu = makeContextMenu();
        if (QAction *a = menu->exec(global))
            runCommand(a->data().toInt());
        delete menu;
    });

    // The filter is on the window, the view and its viewport, so Ctrl+T and Ctrl+U are seen
    // whichever of them receives the key.
    installEventFilter(this);
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
}

// Called from the subclass constructors rather than this one, because emptyHint is virtual and a
// base constructor would not reach the override.
void CDlgGazoBase::initialise()
{
    applyCaption();
    // Every window opens in its transparent state; Ctrl+T toggles m_transparent afterwards.
    m_transparent = 1;
    applyAlpha();
    setWindowTitle(albumTitle(m_Nengetsu, m_year, m_month, m_day));
    m_view->setHint(emptyHint());
    RenderAlbum();
}

CDlgGazoBase::~CDlgGazoBase()
{
    // A window that never went through placeAndShow writes nothing, so its unplaced geometry
    // cannot replace the stored place.
    if (!m_placed)
        return;
    if (!m_appFolder.isEmpty())
        QDir::setCurrent(m_appFolder);
    // A maximised, minimised or full-screen window stores its normal geometry, so the saved place
    // is the restored size.
    const QRect r = (isMaximized() || isMinimized() || isFullScreen()) ? normalGeometry() : geometry();
    ProfileFile ini(programinfo::settingsFilePath());
    albumplacement::write(ini, windowNumber(), r);
}

void CDlgGazoBase::placeAndShow(const QRect &screen)
{
    const ProfileFile ini(programinfo::settingsFilePath());
    setGeometry(albumplacement::read(ini, windowNumber(), screen));
    m_placed = true;
    show();
    raise();
    showNormal();
}

void CDlgGazoBase::applyCaption()
{
    // m_AlbumTitleBar 1 removes the caption. Changing window flags hides a shown window, which is
    // why the Ctrl+U handler shows it again.
    setWindowFlag(Qt::FramelessWindowHint, m_AlbumTitleBar == 1);
}

void CDlgGazoBase::applyAlpha()
{
    // The alpha runs from 0 to 255 and is scaled to the 0 to 1 opacity; with transparency off the
    // window is fully opaque.
    setWindowOpacity((m_transparent == 1 ? albumAlpha(m_AlbumToumeido) : 255) / 255.0);
}

void CDlgGazoBase::RenderAlbum()
{
    QStringList paths;
    // The model keeps CP932 paths; each one is converted for the view, which also receives the
    // thumbnail height and the selection to mark.
    paths.reserve(m_album.imageCount());
    for (const std::string &p : m_album.images())
        paths << fileio::pathFromModel(p);
    m_view->setImages(paths, m_ThumbnailHeight, m_album.selIndex());
}

void CDlgGazoBase::reloadImageList(const std::string &list)
{
    // A pending render from a click is dropped, since the render below already uses the new list.
    m_renderTimer->stop();
    m_album.split(list, existsInModel);
    RenderAlbum();
}

bool CDlgGazoBase::isRenderPending() const
{
    return m_renderTimer->isActive();
}

void CDlgGazoBase::handOverList()
{
    ImageListHandOver h;
    h.imageList = m_album.imageList();
    h.day = m_day;
    h.month = m_month;
    h.year = m_year;
    emit handOver(h);
}

// Removes from paths every name that albumPathProblem rejects, shows all refused names in one
// warning, and returns true when any were refused; the kept paths stay in their order.
bool CDlgGazoBase::refuseUnstorable(QStringList &paths)
{
    QStringList refused;
    QStringList kept;
    for (const QString &p : std::as_const(paths)) {
        if (albumPathProblem(p) == AlbumPathProblem::None)
            kept << p;
        else
            refused << QDir::toNativeSeparators(p);
    }
    if (!refused.isEmpty())
        // The data file keeps paths in Shift-JIS joined by ";": such a name could not be read back.
        msgbox::show(QStringLiteral(u"次の画像は登録できません。\n"
                                    u"ファイル名かフォルダ名に「;」か、データファイルに保存できない文字が"
                                    u"含まれています。\n\n")
                + refused.join(QLatin1Char('\n')),
            {}, msgbox::Buttons::Ok, msgbox::Icon::Warning, this);
    paths = kept;
    return !refused.isEmpty();
}

void CDlgGazoBase::OnImageAdd()
{
    // A full album gives the warning before the file chooser opens.
    if (m_album.isFull()) {
        msgbox::show(kFull, {}, msgbox::Buttons::Ok, msgbox::Icon::None, this);
        return;
    }
    choosers::FileRequest req;
    req.kind = choosers::FileKind::Open;
    req.parent = this;
    QStringList chosen = choosers::chooseFiles(req);
    if (chosen.isEmpty())
        return;
    // Only the first chosen file is kept, even when several are chosen.
    chosen = QStringList { chosen.first() };
    refuseUnstorable(chosen);
    // add may still refuse the path, and then nothing is rendered or handed over.
    if (chosen.isEmpty() || !m_album.add(cp932::encode(chosen.first())))
        return;
    m_renderTimer->stop();
    RenderAlbum();
    handOverList();
}

void CDlgGazoBase::OnDropPaths(const QStringList &dropped)
{
    // A drop that arrives while a thumbnail is still pressed is ignored; the view's mouseReleased
    // connection clears the press.
    if (m_imagePressed == 1)
        return;
    if (m_album.isFull()) {
        msgbox::show(kFull, {}, msgbox::Buttons::Ok, msgbox::Icon::None, this);
        return;
    }
    QStringList paths = dropped;
    refuseUnstorable(paths);
    std::vector<std::string> bytes;
    for (const QString &p : std::as_const(paths))
        bytes.push_back(cp932::encode(p));
    // drop reports whether the list changed and whether the limit of 100 cut the drop short; the
    // limit message comes only after the list is drawn and handed over.
    const AlbumModel::DropResult r = m_album.drop(bytes);
    if (!r.changed)
        return;
    m_renderTimer->stop();
    RenderAlbum();
    handOverList();
    if (r.reachedLimit)
        msgbox::show(kReachedLimit, {}, msgbox::Buttons::Ok, msgbox::Icon::None, this);
}

void CDlgGazoBase::OnImageDeleteAll()
{
    if (m_album.imageCount() == 0)
        return;
    // Only an OK answer clears the list, and the image files themselves are not touched.
    if (msgbox::show(kDeleteAllQuestion, QStringLiteral(u"全削除の確認"), msgbox::Buttons::OkCancel,
            msgbox::Icon::None, this)
        != msgbox::IdOk)
        return;
    m_album.deleteAll();
    m_renderTimer->stop();
    RenderAlbum();
    handOverList();
}

void CDlgGazoBase::OnImageDelete()
{
    // Deleting, moving earlier and moving later each return false when nothing changed, and then
    // the render and the hand-over are skipped.
    if (!m_album.deleteSelected())
        return;
    m_renderTimer->stop();
    RenderAlbum();
    handOverList();
}

void CDlgGazoBase::OnImageEarlier()
{
    if (!m_album.earlier())
        return;
    m_renderTimer->stop();
    RenderAlbum();
    handOverList();
}

void CDlgGazoBase::OnImageLater()
{
    if (!m_album.later())
        return;
    m_renderTimer->stop();
    RenderAlbum();
    handOverList();
}

void CDlgGazoBase::OnImageFullSize()
{
    // An empty selected path covers both an empty album and no selection.
    if (m_album.selPath().empty()) {
        msgbox::show(kNothingSelected, {}, msgbox::Buttons::Ok, msgbox::Icon::None, this);
        return;
    }
    openImage(m_album.selPath());
}

void CDlgGazoBase::openImage(const std::string &path)
{
    // Only a file that is there is handed to the user's picture program; nothing goes through a shell.
    const QString p = fileio::pathFromModel(path);
    if (!fileio::isRegularFile(p))
        return;
    // The absolute path is handed to shellopen as a local file URL.
    shellopen::open(QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath()));
}

void CDlgGazoBase::OnAlbumHelp()
{
    if (!m_appFolder.isEmpty())
        QDir::setCurrent(m_appFolder);
    helpviewer::showHelpTopic(QStringLiteral("DailyAlbum.htm"));
}

void CDlgGazoBase::OnAlbumClose()
{
    OnCancel();
}

void CDlgGazoBase::reject()
{
    OnCancel();
}

void CDlgGazoBase::OnCancel()
{
    // reject, the menu's close item and any repeated call all arrive here. m_closing makes every
    // call after the first do nothing, so closing is emitted once and deleteLater runs once.
    if (m_closing)
        return;
    m_closing = true;
    m_renderTimer->stop();
    emit closing(this);
    hide();
    // deleteLater lets the current event finish before the destructor runs and saves the geometry.
    deleteLater();
}

void CDlgGazoBase::OnImageClick(int index)
{
    m_album.select(index);
    // The render waits 500 ms so that the second click of a double click can stop it, and the
    // album renders only once.
    m_renderTimer->start(500);
}

void CDlgGazoBase::OnImageDblClick(int index)
{
    // Stops the render that the first click of the double click started.
    m_renderTimer->stop();
    m_album.select(index);
    openImage(m_album.selPath());
    RenderAlbum();
}

void CDlgGazoBase::OnImageMouseDown()
{
    m_imagePressed = 1;
}

void CDlgGazoBase::OnImageMouseUp()
{
    m_imagePressed = 0;
}

void CDlgGazoBase::OnBodyDblClick()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void CDlgGazoBase::OnBodyMouseDown(QPoint viewportPos)
{
    // The press point is kept in window coordinates so that OnBodyMouseMove can compare it with
    // the cursor.
    m_dragStart = m_view->viewport()->mapTo(this, viewportPos);
    const int strip = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // A press within a scroll bar's width of the right edge starts no drag, which leaves the
    // scroll bar usable.
    if (m_dragStart.x() < width() - strip)
        m_dragging = 1;
}

void CDlgGazoBase::OnBodyMouseUp()
{
    m_dragging = 0;
}

void CDlgGazoBase::OnBodyMouseMove()
{
    if (m_dragging != 1)
        return;
    const QPoint p = mapFromGlobal(QCursor::pos());
    // Moving by the cursor's offset from the press point keeps the grabbed point under the cursor:
    // pressed at (50,40) with the cursor now at (60,45), the window moves 10 right and 5 down.
    move(pos() + (p - m_dragStart));
    raise();
}

void CDlgGazoBase::OnTimer(int id)
{
    if (id == TIMER_RENDER) {
        m_renderTimer->stop();
        RenderAlbum();
    }
}

QMenu *CDlgGazoBase::makeContextMenu()
{
    auto *menu = new QMenu(this);
    auto add = [menu](int id, const QString &text) {
        QAction *a = menu->addAction(text);
        a->setData(id);
        return a;
    };
    QAction *addItem = add(ID_IMAGE_ADD, QStringLiteral(u"画像 追加"));
    // Adding is disabled only when the record count is 3000 or more and this day has no images
    // yet.
    addItem->setEnabled(!(m_recordCount >= 3000 && m_album.imageCount() == 0));
    add(ID_IMAGE_DELETE_ALL, QStringLiteral(u"画像 全削除"));
    add(ID_IMAGE_DELETE, QStringLiteral(u"選択画像 削除"));
    add(ID_IMAGE_EARLIER, QStringLiteral(u"選択画像 並べ替え（前へ）"));
    add(ID_IMAGE_LATER, QStringLiteral(u"選択画像 並べ替え（後へ）"));
    add(ID_IMAGE_FULLSIZE, QStringLiteral(u"選択画像 フルサイズ表示"));
    menu->addSeparator();
    add(ID_HELP_TOPICS, QStringLiteral(u"ヘルプ"));
    menu->addSeparator();
    add(ID_ALBUM_CLOSE, QStringLiteral(u"アルバムを閉じる"));
    return menu;
}

void CDlgGazoBase::runCommand(int id)
{
    switch (id) {
    case ID_IMAGE_ADD:
        OnImageAdd();
        break;
    case ID_IMAGE_DELETE_ALL:
        OnImageDeleteAll();
        break;
    case ID_IMAGE_DELETE:
        OnImageDelete();
        break;
    case ID_IMAGE_EARLIER:
        OnImageEarlier();
        break;
    case ID_IMAGE_LATER:
        OnImageLater();
        break;
    case ID_IMAGE_FULLSIZE:
        OnImageFullSize();
        break;
    case ID_HELP_TOPICS:
        OnAlbumHelp();
        break;
    case ID_ALBUM_CLOSE:
        OnAlbumClose();
        break;
    default:
        break;
    }
}

bool CDlgGazoBase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // The filter tracks Ctrl itself from press and release; returning false lets the Ctrl key
        // go on to its target.
        if (ke->key() == Qt::Key_Control) {
            m_ctrlDown = 1;
            return false;
        }
        if (m_ctrlDown == 1 && ke->key() == Qt::Key_T) {
            // T and U are consumed while Ctrl is held, so they are never typed into the view.
            m_transparent = m_transparent == 1 ? 0 : 1;
            applyAlpha();
            return true;
        }
        if (m_ctrlDown == 1 && ke->key() == Qt::Key_U) {
            m_AlbumTitleBar = m_AlbumTitleBar == 1 ? 0 : 1;
            // The geometry is taken before the flag change and set again after it, so toggling the
            // caption leaves the window where it was.
            const QRect r = geometry();
            const bool shown = isVisible();
            applyCaption();
            if (shown) {
                setGeometry(r);
                // Showing again must not take the focus from where the user is typing.
                setAttribute(Qt::WA_ShowWithoutActivating, true);
                show();
                setAttribute(Qt::WA_ShowWithoutActivating, false);
            }
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Control)
            m_ctrlDown = 0;
    } else if (event->type() == QEvent::ShortcutOverride) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Accepting the shortcut override makes Qt deliver Ctrl+T and Ctrl+U as key presses that
        // reach this filter, rather than triggering a shortcut.
        if (m_ctrlDown == 1 && (ke->key() == Qt::Key_T || ke->key() == Qt::Key_U)) {
            event->accept();
            return false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CDlgGazoBase::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag that carries URLs is accepted here; local files are picked out only at the drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CDlgGazoBase::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CDlgGazoBase::dropEvent(QDropEvent *event)
{
    QStringList paths;
    // URLs that are not local files are skipped, and a drop with no local file is neither accepted
    // nor passed on.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    OnDropPaths(paths);
}
