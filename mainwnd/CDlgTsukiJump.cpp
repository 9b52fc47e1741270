#include "mainwnd/CDlgTsukiJump.h"

#include "mainwnd/MonthRange.h"
#include "platform/Composition.h"
#include "platform/DialogFocus.h"
#include "platform/DialogUnits.h"
#include "platform/MessageBox.h"
#include "platform/NumberInput.h"
#include "platform/RadioTabStop.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>

CDlgTsukiJump::CDlgTsukiJump(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    const DialogUnits du(font());
    resize(du.x(135), du.y(60));

    m_group = new QButtonGroup(this);
    const char16_t *names[3] = { u"西暦", u"令和", u"平成" };
    for (int i = 0; i < 3; ++i) {
        m_radios[i] = new QRadioButton(QString::fromUtf16(names[i]), this);
        m_radios[i]->setGeometry(du.rect(7 + i * 40, 5, 38, 10));
        m_group->addButton(m_radios[i], i);
    }
    tabOnCheckedRadio(m_group);
    connect(m_group, &QButtonGroup::idClicked, this, &CDlgTsukiJump::onEraClicked);

    m_yearEdit = new QLineEdit(this);
    m_yearEdit->setValidator(new DigitsValidator(4, this));
    m_yearEdit->setGeometry(du.rect(7, 20, 28, 13));
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::LeftArrow);
    m_down->setGeometry(du.rect(36, 20, 9, 13));
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::RightArrow);
    m_up->setGeometry(du.rect(45, 20, 9, 13));
    connect(m_down, &QToolButton::clicked, this, [this] { stepYear(-1); });
    connect(m_up, &QToolButton::clicked, this, [this] { stepYear(1); });
    auto *yearLabel = new QLabel(QStringLiteral(u"年"), this);
    yearLabel->setGeometry(du.rect(56, 22, 10, 10));

    m_monthList = new QComboBox(this);
    for (int m = 1; m <= 12; ++m)
        m_monthList->addItem(QString::number(m));
    // The template's height holds the dropped list as well: the closed list is one line high, and the
    // rest of that height is what the dropped list shows.
    const QRect listArea = du.rect(70, 20, 30, 60);
    const int closedHeight = m_monthList->sizeHint().height();
    m_monthList->setGeometry(listArea.x(), listArea.y(), listArea.width(), closedHeight);
    m_monthList->setMaxVisibleItems(
        std::max(1, (listArea.height() - closedHeight) / m_monthList->fontMetrics().height()));
    auto *monthLabel = new QLabel(QStringLiteral(u"月"), this);
    monthLabel->setGeometry(du.rect(103, 22, 10, 10));

    m_jump = new QPushButton(QStringLiteral(u"ジャンプ"), this);
    m_jump->setGeometry(du.rect(7, 40, 55, 14));
    m_jump->setDefault(true);
    m_back = new QPushButton(QStringLiteral(u"今月に戻る"), this);
    m_back->setGeometry(du.rect(70, 40, 58, 14));
    connect(m_jump, &QPushButton::clicked, this, &CDlgTsukiJump::OnOK);
    connect(m_back, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgTsukiJump::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // Without a caption the window manager gives the dialog no frame: it draws its own thin border.
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CDlgTsukiJump::OnInitDialog(QWidget *owner)
{
    if (owner) {
        // Over the owner's client area: right edge 16 pixels in from its right, top 32 pixels down.
        const QPoint topRight = owner->mapToGlobal(QPoint(owner->width() - 16, 32));
        move(topRight.x() - width(), topRight.y());
    }
    m_radios[std::clamp(m_era, 0, 2)]->setChecked(true);
    m_prevEra = m_era;
    m_monthList->setCurrentIndex(std::clamp(m_month, 0, 11));
    setRange(m_era);
    setPosition(m_year);
}

int CDlgTsukiJump::DoModal(QWidget *owner)
{
    startOnFirstField(this);
    OnInitDialog(owner);
    return exec();
}

void CDlgTsukiJump::setRange(int era)
{
    m_rangeMin = monthrange::eraMin(era);
    m_rangeMax = monthrange::eraMax(era);
}

void CDlgTsukiJump::setPosition(int year)
{
    // The up-down control keeps its position inside its range; so does the number it writes.
    m_year = std::clamp(year, m_rangeMin, m_rangeMax);
    m_yearEdit->setText(QString::number(m_year));
}

void CDlgTsukiJump::stepYear(int delta)
{
    controlsToMembers();
    setPosition(m_year + delta);
}

void CDlgTsukiJump::controlsToMembers()
{
    // The year arrows take no focus: a year still being composed goes into the box before it is read.
    composition::commitPending();
    m_year = m_yearEdit->text().toInt();
    m_era = std::max(0, m_group->checkedId());
    m_month = m_monthList->currentIndex();
}

void CDlgTsukiJump::onEraClicked(int era)
{
    controlsToMembers();
    if (era == m_prevEra)
        return;
    const int year = monthrange::switchEra(m_prevEra, era, m_year);
    setRange(era);
    setPosition(year);
    m_prevEra = era;
}

void CDlgTsukiJump::OnOK()
{
    controlsToMembers();
    if (!monthrange::inEraRange(m_era, m_year)) {
        msgbox::show(QStringLiteral(u"表示できる範囲は\n西暦1989～2117年\n平成元年～令和９９年\nです"), {},
            msgbox::Buttons::Ok, msgbox::Icon::Warning, this);
        return;
    }
    accept();
}
