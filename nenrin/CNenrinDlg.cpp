#include "nenrin/CNenrinDlg.h"

#include "nenrin/NenrinIcon.h"
#include "nenrin/YearPainter.h"
#include "nenrin/YearSpin.h"
#include "page/ColourKeys.h"
#include "platform/DialogUnits.h"
#include "platform/MessageBox.h"
#include "platform/NumberInput.h"
#include "platform/ProfileFile.h"
#include "platform/ScreenArea.h"
#include "platform/WindowLink.h"

#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

namespace {

const char kSettings[] = "Settings";
const char kHyouji[] = "Hyouji";
const char kPos[] = "YearCalPos";
const char kOption[] = "YearCalOption";

// The dialog template: 146 x 288 dialog units of the dialog font.
constexpr int kTemplateWidth = 146;
constexpr int kTemplateHeight = 288;

QFont dialogFont()
{
    QFont f(QStringLiteral(u"ＭＳ Ｐゴシック"));
    f.setPixelSize(12);
    return f;
}

int part(double factor, int size)
{
    return static_cast<int>(factor * size);
}

} // namespace

const QString CNenrinDlg::kCaption = QStringLiteral("devididV12.0");

CNenrinDlg::CNenrinDlg(QWidget *parent)
    : QDialog(parent)
    , m_yearEdit(new QLineEdit(this))
    , m_yearSpin(new YearSpin(this))
    , m_year(std::make_unique<YearModel>())
    , m_fillTimer(new QTimer(this))
    , m_rangeTimer(new QTimer(this))
    , m_moveEndTimer(new QTimer(this))
    , m_link(new WindowLinkServer(this))
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint);
    setWindowTitle(kCaption);
    setWindowIcon(nenrinIcon());

    m_yearEdit->setValidator(new DigitsValidator(-1, m_yearEdit));
    m_yearEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_yearEdit->setMaxLength(9);
    m_yearSpin->setBuddy(m_yearEdit);
    m_yearSpin->setRange(0, 100);

    for (QTimer *t : { m_fillTimer, m_rangeTimer, m_moveEndTimer })
        t->setSingleShot(true);
    m_fillTimer->setInterval(100);
    m_rangeTimer->setInterval(kRangeMessageMs);
    m_moveEndTimer->setInterval(400);
    connect(m_fillTimer, &QTimer::timeout, this, &CNenrinDlg::OnTimerFill);
    connect(m_rangeTimer, &QTimer::timeout, this, &CNenrinDlg::OnTimerRange);
    connect(m_moveEndTimer, &QTimer::timeout, this, &CNenrinDlg::OnExitSizeMove);
    connect(m_yearEdit, &QLineEdit::textChanged, this, &CNenrinDlg::OnChangeYear);
    connect(m_link, &WindowLinkServer::commandReceived, this, &CNenrinDlg::OnSysCommand);

    // Keys are looked at before any control of the window gets them.
    installEventFilter(this);
    m_yearEdit->installEventFilter(this);
    m_yearSpin->installEventFilter(this);

    OnInitDialog();
}

CNenrinDlg::~CNenrinDlg() = default;

void CNenrinDlg::OnInitDialog()
{
    const ProfileFile ini = ProfileFile::programSettings();

    // Transparency follows the main program's only when it says so.
    if (ini.readInt(kSettings, "NenkanToumei", 0) == 1) {
        const int toumeido = qBound(0, ini.readInt(kHyouji, "Toumeido", 0), 100);
        if (toumeido > 0) {
            m_alpha = 255 - static_cast<int>(toumeido * 2.55);
            setWindowOpacity(m_alpha / 255.0);
        }
    }

    m_left = ini.readInt(kPos, "YearCalLeft", 6);
    m_top = ini.readInt(kPos, "YearCalTop", 6);
    m_sizeStep = ini.readInt(kPos, "YearCalSize", 0);
    // The program never writes a step outside the table; a damaged one opens at the smallest size rather
    // than as a window of no size.
    if (m_sizeStep < 0 || m_sizeStep > 9)
        m_sizeStep = 0;
    const DialogUnits du(dialogFont());
    m_baseWidth = du.x(kTemplateWidth);
    m_baseHeight = du.y(kTemplateHeight);
    // A place on a monitor that is gone (or a number far off) would open the calendar where nobody can reach
    // it; a place partly off an edge stays as it was saved.
    const QPoint reachable = screenarea::withinReach({ m_left, m_top },
        { static_cast<int>(m_baseWidth * kSizeFactors[m_sizeStep]),
            static_cast<int>(m_baseHeight * kSizeFactors[m_sizeStep]) });
    m_left = reachable.x();
    m_top = reachable.y();
    m_lastNormalPos = QPoint(m_left, m_top);
    applySize();

    m_noCaption = ini.readInt(kSettings, "TitleBar", 0) == 1 ? 1 : 0;
    setWindowFlag(Qt::FramelessWindowHint, m_noCaption == 1);

    m_currentYear = QDate::currentDate().year();
    m_year->m_shownYear = m_currentYear;

    m_topmost = ini.readInt(kOption, "YearCalZenmen", 0);
    m_showWareki = ini.readInt(kOption, "YearCalWareki", 1);
    setWindowFlag(Qt::WindowStaysOnTopHint, m_topmost != 0);

    readSettings();

    BuildYear();
    m_fillTimer->start();
    m_link->listen(kCaption);
}

void CNenrinDlg::readSettings()
{
    const ProfileFile ini = ProfileFile::programSettings();
    YearModel &y = *m_year;
    m_weekStartsMonday = ini.readInt("Monday", "Monday", 0);
    y.m_holidaysOff = ini.readInt(kSettings, "Hatabi", 0);
    m_darkColours = ini.readInt(kHyouji, "DarkColors", 0);

    // The current month's colours, with the defaults the page and the style dialog use.
    const bool dark = m_darkColours != 0;
    auto colour = [&ini, dark](colourkeys::Kind kind) {
        return colourkeys::read(ini, kind, ColourSets::Kongetsu, dark);
    };
    m_bgColour = colour(colourkeys::Background);
    y.m_textColour = colour(colourkeys::Text);
    y.m_sundayColour = colour(colourkeys::Sunday);
    y.m_saturdayColour = colour(colourkeys::Saturday);
    y.m_tokuteibiColour = colour(colourkeys::SpecificDay);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(m_bgColour));
    setPalette(pal);
    setAutoFillBackground(true);
    QPalette editPal = m_yearEdit->palette();
    editPal.setColor(QPalette::Base, toQColor(m_bgColour));
    editPal.setColor(QPalette::Text, toQColor(y.m_textColour));
    m_yearEdit->setPalette(editPal);

    // The path whole, however long: the specific days are filed under it exactly.
    m_filePath = ini.readString(kSettings, "FilePath", {}, std::string::npos);
    y.readTokuteibiSection(ini, m_filePath);
}

void CNenrinDlg::BuildYear()
{
    m_year->BuildYear();
}

void CNenrinDlg::applySize()
{
    m_sizeFactor = kSizeFactors[m_sizeStep];
    m_ownMove = true;
    move(m_left, m_top);
    // The size border only moves the window: its size is the step's.
    setFixedSize(static_cast<int>(m_baseWidth * m_sizeFactor), static_cast<int>(m_baseHeight * m_sizeFactor));
    m_ownMove = false;
    placeControls();
}

void CNenrinDlg::placeControls()
{
    const int W = width();
    const int H = height();
    const int y = part(0.024, H);
    int x = part(0.4, W);
    m_yearEdit->setGeometry(x, y, part(0.58, W) - x, part(0.064, H) - y);
    x = part(0.59, W);
    m_yearSpin->setGeometry(x, y, part(0.69, W) - x, part(0.059, H) - y);
    QFont f(QStringLiteral(u"ＭＳ Ｐゴシック"));
    f.setPixelSize(qMax(1, part(0.033, H)));
    f.setWeight(QFont::Normal);
    m_yearEdit->setFont(f);
}

void CNenrinDlg::applyTopmost()
{
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, m_topmost != 0);
    // Changing the flags takes the window down; it comes back where it was.
    if (visible) {
        m_ownMove = true;
        move(m_lastNormalPos);
        show();
        m_ownMove = false;
    }
}

void CNenrinDlg::OnChangeYear()
{
    // Digits only reach the edit; an empty edit counts as 0, the smallest number there is.
    bool ok = false;
    const qulonglong value = m_yearEdit->text().toULongLong(&ok);
    m_year->m_shownYear = ok ? static_cast<int>(qMin<qulonglong>(value, 99999)) : 0;
    const int y = m_year->m_shownYear;
    if (y >= YearModel::kFirstYear && y <= YearModel::kLastYear) {
        m_rangeTimer->stop();
        m_yearEdit->setCursorPosition(0);
        BuildYear();
        update();
    } else {
        // The year may still be on its way, digit by digit: complain only when it stays wrong.
        m_rangeTimer->start();
    }
}

void CNenrinDlg::OnTimerFill()
{
    m_yearSpin->setRange(YearModel::kFirstYear, YearModel::kLastYear);
    m_yearSpin->setPos(m_currentYear);
}

void CNenrinDlg::OnTimerRange()
{
    msgbox::show(
        QStringLiteral(u"表示範囲は 1873～2117年です"), {}, msgbox::Buttons::Ok, msgbox::Icon::None, this);
    int &y = m_year->m_shownYear;
    y = qBound(YearModel::kFirstYear, y, YearModel::kLastYear);
    m_yearSpin->setPos(y);
    BuildYear();
    update();
}

void CNenrinDlg::takeWindowPosition()
{
    // A minimised window has no real place; the last place it had on the screen stands in.
    if (isMinimized() || !isVisible()) {
        m_left = m_lastNormalPos.x();
        m_top = m_lastNormalPos.y();
        return;
    }
    m_left = x();
    m_top = y();
}

void CNenrinDlg::writePosition()
{
    ProfileFile ini = ProfileFile::programSettings();
    ProfileFile::Batch batch(ini); // both keys in one replace of the file
    ini.writeInt(kPos, "YearCalLeft", m_left);
    ini.writeInt(kPos, "YearCalTop", m_top);
    batch.commit();
}

void CNenrinDlg::OnExitSizeMove()
{
    takeWindowPosition();
    writePosition();
}

void CNenrinDlg::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    if (isMinimized())
        return;
    m_lastNormalPos = pos();
    // Moves by the window manager end without telling us; the place is kept once they have settled. Our
    // own moves and drags do not write it.
    if (!m_ownMove && !m_dragging && isVisible())
        m_moveEndTimer->start();
}

void CNenrinDlg::OnTopmost()
{
    m_topmost = m_topmost ? 0 : 1;
    applyTopmost();
}

void CNenrinDlg::OnShowWareki()
{
    m_showWareki = m_showWareki ? 0 : 1;
    m_eraDrawnAtOnce = m_showWareki == 1;
    update();
}

void CNenrinDlg::OnBigger()
{
    if (m_sizeStep >= 9)
        return;
    takeWindowPosition();
    writePosition();
    ++m_sizeStep;
    applySize();
    update();
}

void CNenrinDlg::OnSmaller()
{
    if (m_sizeStep <= 0)
        return;
    takeWindowPosition();
    writePosition();
    --m_sizeStep;
    applySize();
    update();
}

void CNenrinDlg::OnMinimizeCmd()
{
    showMinimized();
}

void CNenrinDlg::OnCloseCmd()
{
    done(QDialog::Accepted);
}

void CNenrinDlg::OnSysCommand(int command)
{
    switch (command) {
    case windowlink::ScClose:
        close();
        break;
    case windowlink::ScMinimize:
        showMinimized();
        break;
    case windowlink::ScRestore:
        if (isMinimized() || isMaximized())
            showNormal();
        break;
    default:
        break;
    }
}

void CNenrinDlg::runCommand(int id)
{
    switch (id) {
    case IDM_CLOSE:
        OnCloseCmd();
        break;
    case IDM_BIGGER:
        OnBigger();
        break;
    case IDM_MINIMIZE:
        OnMinimizeCmd();
        break;
    case IDM_TOPMOST:
        OnTopmost();
        break;
    case IDM_SMALLER:
        OnSmaller();
        break;
    case IDM_WAREKI:
        OnShowWareki();
        break;
    default:
        break;
    }
}

QMenu *CNenrinDlg::buildContextMenu()
{
    auto *menu = new QMenu(this);
    auto add = [this, menu](int id, const QString &text) {
        QAction *a = menu->addAction(text);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
        return a;
    };
    QAction *top = add(IDM_TOPMOST, QStringLiteral(u"最前面 \tCtrl+Z"));
    QAction *wareki = add(IDM_WAREKI, QStringLiteral(u"和暦を表示する \tCtrl+W"));
    QAction *bigger = add(IDM_BIGGER, QStringLiteral(u"大きくする \tCtrl+L"));
    QAction *smaller = add(IDM_SMALLER, QStringLiteral(u"小さくする \tCtrl+S"));
    menu->addSeparator();
    add(IDM_MINIMIZE, QStringLiteral(u"最小化 \tCtrl+M"));
    menu->addSeparator();
    add(IDM_CLOSE, QStringLiteral(u"閉じる \tEsc"));
    top->setCheckable(true);
    top->setChecked(m_topmost == 1);
    wareki->setCheckable(true);
    wareki->setChecked(m_showWareki == 1);
    smaller->setEnabled(m_sizeStep != 0);
    bigger->setEnabled(m_sizeStep != 9);
    return menu;
}

void CNenrinDlg::OnRButtonUp(const QPoint &globalPos)
{
    activateWindow();
    QMenu *menu = buildContextMenu();
    menu->exec(globalPos);
    delete menu;
}

bool CNenrinDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // The dialog and its controls all pass through here; a key seen once is handled once.
    if (watched != this && watched != m_yearEdit && watched != m_yearSpin)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Control) {
        // The latch outlives the key: Ctrl, let go, and L a minute later still grows the window.
        m_ctrlLatch = 1;
        return true;
    }
    if (m_ctrlLatch == 1 || (key->modifiers() & Qt::ControlModifier)) {
        int id = 0;
        switch (key->key()) {
        case Qt::Key_L:
            id = IDM_BIGGER;
            break;
        case Qt::Key_M:
            id = IDM_MINIMIZE;
            break;
        case Qt::Key_S:
            id = IDM_SMALLER;
            break;
        case Qt::Key_W:
            id = IDM_WAREKI;
            break;
        case Qt::Key_Z:
            id = IDM_TOPMOST;
            break;
        default:
            break;
        }
        if (id) {
            m_ctrlLatch = 0;
            runCommand(id);
            return true;
        }
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        m_year->m_shownYear = m_yearEdit->text().toInt();
        done(QDialog::Accepted);
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        done(QDialog::Rejected);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CNenrinDlg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    YearPainter::Options options;
    options.bgColour = m_bgColour;
    options.weekStartsMonday = m_weekStartsMonday != 0;
    options.showWareki = m_showWareki != 0;
    options.eraSpace = !m_eraDrawnAtOnce;
    m_eraDrawnAtOnce = false;
    m_eraFontHeight = YearPainter::paint(p, YearPainter::Layout::of(width(), height()), *m_year, options);
}

void CNenrinDlg::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = 1;
        m_dragX = event->position().toPoint().x();
        m_dragY = event->position().toPoint().y();
        grabMouse();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CNenrinDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging != 1) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    move(x() + at.x() - m_dragX, y() + at.y() - m_dragY);
    raise();
    show();
}

void CNenrinDlg::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = 0;
        releaseMouse();
        return;
    }
    if (event->button() == Qt::RightButton) {
        OnRButtonUp(event->globalPosition().toPoint());
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

void CNenrinDlg::OnDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_moveEndTimer->stop();
    takeWindowPosition();
    // Its keys go into the file in one replace: an end cut short leaves them all old or all new.
    ProfileFile ini = ProfileFile::programSettings();
    ProfileFile::Batch batch(ini);
    ini.writeInt(kPos, "YearCalLeft", m_left);
    ini.writeInt(kPos, "YearCalTop", m_top);
    ini.writeInt(kPos, "YearCalSize", m_sizeStep);
    ini.writeInt(kOption, "YearCalZenmen", m_topmost);
    ini.writeInt(kOption, "YearCalWareki", m_showWareki);
    batch.commit();
    m_link->close();
}

void CNenrinDlg::done(int result)
{
    OnDestroy();
    QDialog::done(result);
}
