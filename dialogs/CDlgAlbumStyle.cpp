/*
 * Runs a fixed-size dialog for the album style: a box to hide the title bar, a thumbnail height
 * field with up and down arrows, and a transparency slider from 0 to 100. DoModal first calls
 * OnInitDialog, which reads AlbumTitleBar, AlbumToumeido and ThumbnailHeight from the Settings
 * section into the m_ members and the controls. OK goes through OnOK, which copies the controls
 * back into those members only when the height parses as an integer. The arrow buttons and the Up
 * and Down keys in the height field all go through stepHeight. This file reads the settings file
 * but never writes it.
 */
#include "dialogs/CDlgAlbumStyle.h"

#include "dialogs/AlbumPlacement.h"
#include "platform/Composition.h"
#include "platform/DialogUnits.h"
#include "platform/HelpViewer.h"
#include "platform/MessageBox.h"
#include "platform/NumberInput.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"

#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <algorithm>

CDlgAlbumStyle::CDlgAlbumStyle(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral(u"デイリーアルバムのスタイル設定"));
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    // DialogUnits is built from the font set just above, so every geometry below scales with that
    // 9-point font; building it before setFont would size the controls to the parent's font.
    const DialogUnits du(font());
    setFixedSize(du.x(204), du.y(128));

    m_titleBar = new QCheckBox(QStringLiteral(u"タイトルバーを表示しない"), this);
    m_titleBar->setGeometry(du.rect(10, 12, 95, 8));
    m_titleBar->adjustSize();

    auto *heightLabel = new QLabel(QStringLiteral(u"サムネイルの高さ"), this);
    heightLabel->setGeometry(du.rect(10, 32, 60, 8));
    m_height = new QLineEdit(this);
    m_height->setGeometry(du.rect(70, 30, 30, 12));
    m_height->installEventFilter(this);
    const QRect spin = du.rect(100, 30, 11, 12);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_up->setGeometry(spin.x(), spin.y(), spin.width(), spin.height() / 2);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    // The lower arrow takes the rest of the height, so an odd spin height is fully covered: 13
    // pixels gives 6 above and 7 below.
    m_down->setGeometry(
        spin.x(), spin.y() + spin.height() / 2, spin.width(), spin.height() - spin.height() / 2);
    // Holding an arrow repeats clicked, so each repeat runs stepHeight once more.
    m_up->setAutoRepeat(true);
    m_down->setAutoRepeat(true);
    connect(m_up, &QToolButton::clicked, this, [this] { stepHeight(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepHeight(-1); });
    auto *pixel = new QLabel(QStringLiteral("pixel"), this);
    pixel->setGeometry(du.rect(113, 32, 20, 8));

    auto *toumei = new QLabel(QStringLiteral(u"透明度"), this);
    toumei->setGeometry(du.rect(10, 54, 30, 8));
    auto centred = [this, &du](const QString &text, QRect r) {
        auto *l = new QLabel(text, this);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->setGeometry(r);
    };
    centred(QStringLiteral("0"), du.rect(45, 54, 10, 8));
    centred(QStringLiteral("50"), du.rect(107, 54, 15, 8));
    centred(QStringLiteral(u"100％"), du.rect(165, 54, 35, 8));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setGeometry(du.rect(45, 64, 140, 20));
    m_slider->setRange(0, 100);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(10);
    m_slider->setTickInterval(10);
    m_slider->setTickPosition(QSlider::TicksAbove);

    m_ok = new QPushButton(QStringLiteral(u"ＯＫ"), this);
    m_ok->setGeometry(du.rect(15, 100, 50, 14));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral(u"キャンセル"), this);
    m_cancel->setGeometry(du.rect(75, 100, 50, 14));
    m_help = new QPushButton(QStringLiteral(u"ヘルプ"), this);
    m_help->setGeometry(du.rect(155, 106, 45, 14));
    // The help button never turns into the default button, so Enter always goes to OK.
    m_help->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        // When OnOK refuses the height, the dialog stays open with the field selected.
        if (OnOK())
            accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, &CDlgAlbumStyle::OnHelpButton);
}

void CDlgAlbumStyle::OnInitDialog()
{
    if (!m_appFolder.isEmpty())
        QDir::setCurrent(m_appFolder);
    const ProfileFile ini(programinfo::settingsFilePath());
    // Only a stored 1 ticks the box; any other value shows it unticked, and OnOK stores 0 or 1.
    m_AlbumTitleBar = ini.readInt("Settings", "AlbumTitleBar", 0);
    m_AlbumToumeido = ini.readInt("Settings", "AlbumToumeido", 0);
    m_ThumbnailHeight = ini.readInt("Settings", "ThumbnailHeight", 80);
    m_titleBar->setChecked(m_AlbumTitleBar == 1);
    // The stored height is shown as it is, even outside the range the arrows allow.
    m_height->setText(QString::number(m_ThumbnailHeight));
    // The slider only shows the value clamped, so a stored 150 appears as 100. The member keeps
    // 150 until OnOK replaces it with the slider value.
    m_slider->setValue(std::clamp(m_AlbumToumeido, 0, 100));
    m_height->setFocus();
}

int CDlgAlbumStyle::DoModal()
{
    OnInitDialog();
    // Maps the Qt result onto IDOK and IDCANCEL.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CDlgAlbumStyle::stepHeight(int delta)
{
    // The arrows take no focus: a height still being composed goes into the box before it is read.
    composition::commitPending();
    bool ok = false;
    int v = halfWidthNumber(m_height->text().trimmed()).toInt(&ok);
    // Text that does not parse falls back to the last loaded height. With "abc" and a stored 80,
    // Up gives 81.
    if (!ok)
        v = m_ThumbnailHeight;
    // A typed 5000 stepped with either arrow lands at the maximum, and 3 stepped down stays at 3.
    v = std::clamp(v + delta, albumplacement::minThumbnailHeight(), albumplacement::maxThumbnailHeight());
    m_height->setText(QString::number(v));
}

bool CDlgAlbumStyle::OnOK()
{
    bool ok = false;
    composition::commitPending();
    const int height = halfWidthNumber(m_height->text().trimmed()).toInt(&ok);
    if (!ok) {
        msgbox::show(QStringLiteral(u"整数を入力してください。"), {}, msgbox::Buttons::Ok,
            msgbox::Icon::Warning, this);
        m_height->setFocus();
        m_height->selectAll();
        return false;
    }
    m_AlbumTitleBar = m_titleBar->isChecked() ? 1 : 0;
    // Taken as typed, also beyond what the arrows offer; the album windows bring it into the range they can
    // draw when they use it.
    m_ThumbnailHeight = height;
    m_AlbumToumeido = m_slider->value();
    return true;
}

void CDlgAlbumStyle::OnHelpButton()
{
    if (!m_appFolder.isEmpty())
        QDir::setCurrent(m_appFolder);
    helpviewer::showHelpTopic(QStringLiteral("DailyAlbum.htm"), QStringLiteral("AlbumStyle"));
}

bool CDlgAlbumStyle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_height && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            stepHeight(key == Qt::Key_Up ? 1 : -1);
            // The key is consumed, so the caret does not move and the key does not reach the line
            // edit.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
