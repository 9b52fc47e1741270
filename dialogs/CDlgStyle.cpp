/*
 * Builds and runs the style-settings dialog, which edits the StyleValues copy in m_values that
 * OnInitDialog reads from the program settings. buildControls creates every control once and
 * registers it in m_controls under its id, so control(id) can find it; radio buttons get group ids
 * from which takeRadio recovers the value by subtracting the group's first id. OnInitDialog reads
 * the values, fillControls pushes them into the controls, and couple enables the controls that
 * depend on other values. UpdateData pulls the controls back into m_values before the handlers
 * that need current state, and on accept, which then calls bound. The swatch widgets draw straight
 * from m_values through swatchColour, so every colour or mode change must be followed by
 * repaintSwatches.
 */
#include "dialogs/CDlgStyle.h"

#include "dialogs/CDlgFontStyleKiji.h"
#include "dialogs/CDlgFontStyleNengetsu.h"
#include "page/ColourKeys.h"
#include "platform/Choosers.h"
#include "platform/HelpViewer.h"
#include "platform/MessageBox.h"
#include "platform/NumberInput.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "platform/RadioTabStop.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Swatches are framed with a sunken edge, as colour wells are.
void paintSwatch(QPainter &p, const QRect &r, COLORREF colour, const QPalette &pal)
{
    p.fillRect(r, toQColor(colour));
    // The Dark pen goes on the top and left edges and the Light pen on the bottom and right;
    // swapping them would make the swatch look raised.
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// The 6 × 4 colour grid: rows background .. article, columns past .. later months.
class SwatchGrid : public QWidget
{
public:
    // It keeps only a const pointer to the dialog and reads the colours at paint time, so it never
    // holds stale copies.
    SwatchGrid(const CDlgStyle *dlg, QWidget *parent)
        : QWidget(parent)
        , m_dlg(dlg)
    {
        // This gives 44 by 26 pixels per cell at the least.
        setMinimumSize(4 * 44, 6 * 26);
    }

    // Each cell is width/4 by height/6 with 3 pixels left free on every side. For example, at
    // 176×156, cw=44 and rh=26; row 2, column 1 gives x=47, y=55, 38×20, and the wide form gives a
    // width of 170.
    QRect swatchRect(int row, int column, bool wide) const
    {
        const int cw = width() / 4;
        const int rh = height() / 6;
        const int x = column * cw + 3;
        const int w = wide ? 4 * cw - 6 : cw - 6;
        return QRect(x, row * rh + 3, w, rh - 6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Base));
        // In rich mode the article row is one wide swatch, which matches swatchColour returning
        // the current month's article colour for that row whatever the column.
        const bool rich = m_dlg->m_values.RichMode == 1;
        for (int row = 0; row < 6; ++row) {
            if (rich && row == colourkeys::Article) {
                paintSwatch(p, swatchRect(row, 0, true), m_dlg->swatchColour(row, 0), palette());
                continue;
            }
            for (int col = 0; col < 4; ++col)
                paintSwatch(p, swatchRect(row, col, false), m_dlg->swatchColour(row, col), palette());
        }
    }

private:
    const CDlgStyle *m_dlg;
};

class TodaySwatch : public QWidget
{
public:
    TodaySwatch(const CDlgStyle *dlg, QWidget *parent)
        : QWidget(parent)
        , m_dlg(dlg)
    {
        setFixedSize(40, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Row -1 tells swatchColour to give today's colour rather than a cell of the grid.
        paintSwatch(p, rect().adjusted(0, 0, -1, -1), m_dlg->swatchColour(-1, 0), palette());
    }

private:
    const CDlgStyle *m_dlg;
};

// Tab index i runs from 0 (past months) to 3 (later months); that index is both the m_tabs group
// id and the value of m_tab.
constexpr int kTabIds[4] = { CDlgStyle::IDC_TAB_SENGETSU, CDlgStyle::IDC_TAB_KONGETSU,
    CDlgStyle::IDC_TAB_RAIGETSU, CDlgStyle::IDC_TAB_SARAIGETSU };

struct ColourButton
{
    int id;
    colourkeys::Kind kind;
    const char16_t *text;
};
// The entries are in the order of the grid rows: buildControls puts entry r at layout row r+1
// beside the swatches, and OnColourButton maps a clicked id back to its kind through this table.
const ColourButton kColourButtons[] = {
    { CDlgStyle::IDC_COLOUR_BG, colourkeys::Background, u"背景(&K)" },
    { CDlgStyle::IDC_COLOUR_TEXT, colourkeys::Text, u"年月・平日(&L)" },
    { CDlgStyle::IDC_COLOUR_SUNDAY, colourkeys::Sunday, u"日曜・祝日(&M)" },
    { CDlgStyle::IDC_COLOUR_SATURDAY, colourkeys::Saturday, u"土曜日(&N)" },
    { CDlgStyle::IDC_COLOUR_TOKUTEIBI, colourkeys::SpecificDay, u"特定日(&S)" },
    { CDlgStyle::IDC_COLOUR_KIJI, colourkeys::Article, u"記事(&O)" },
};

struct Check
{
    int id;
    int StyleValues::*member;
    const char16_t *text;
};
// Each entry binds a checkbox id to an int member of StyleValues, so fillControls and UpdateData
// can move all of them in one loop. A box is checked only when its member is 1 and is written back
// as 1 or 0, so a stored 2 shows unchecked and becomes 0 on OK.
const Check kChecks[] = {
    { CDlgStyle::IDC_RAISED, &StyleValues::Raised, u"本日のマスを浮き出す(&F)" },
    { CDlgStyle::IDC_NENKAN_TOUMEI, &StyleValues::NenkanToumei, u"devididも\n同じ透明度にする(&!)" },
    { CDlgStyle::IDC_DARK, &StyleValues::DarkColors, u"ダーク配色(&^)" },
    { CDlgStyle::IDC_ORIKAESHI, &StyleValues::KijiOrikaeshi,
        u"記事欄自動折り返えし(&#) ＜次回起動時に反映＞" },
    { CDlgStyle::IDC_POPUP, &StyleValues::Popup, u"記事のポップアップ表示を有効にする(&Q)" },
    { CDlgStyle::IDC_MONDAY, &StyleValues::Monday, u"週を月曜日から始める(&R)" },
    { CDlgStyle::IDC_TITLEBAR, &StyleValues::TitleBar, u"タイトルバーを表示しない(&U)" },
    { CDlgStyle::IDC_TRAYICON, &StyleValues::TrayIcon, u"システムトレイに最小化する(&V)" },
    { CDlgStyle::IDC_HATABI, &StyleValues::Hatabi, u"祝日を表示しない(&I)" },
    { CDlgStyle::IDC_NENKAN, &StyleValues::Nenkan, u"devididの起動・終了を本体と連動する(&W)" },
    { CDlgStyle::IDC_NENKAN_MIN, &StyleValues::NenkanMin, u"最小化も連動する(&Y)" },
    { CDlgStyle::IDC_MARKGAZO, &StyleValues::MarkGazo, u"(ﾃﾞｲﾘｰｱﾙﾊﾞﾑ)日にちの下に縮小画像を表示する(&Z)" },
    { CDlgStyle::IDC_YOKUGETSU, &StyleValues::Yokugetsu, u"翌月も表示する(&*)" },
    { CDlgStyle::IDC_FILEBACKUP, &StyleValues::FileBackup,
        u"保存時に直前のファイルをバックアップとして残す(&$)" },
};

// A radio group's value from its checked button; the value stays when none is checked (a value out of the
// group's range read from the file), so OK never turns it into something the user did not choose.
void takeRadio(const QButtonGroup *group, int firstId, int &member)
{
    // For example, with the button at IDC_NENGETSU_FIRST+2 checked, Nengetsu becomes 2.
    const int id = group->checkedId();
    if (id >= 0)
        member = id - firstId;
}

} // namespace

CDlgStyle::CDlgStyle(QWidget *parent)
    : ShowInitDialog(parent)
{
    setWindowTitle(QStringLiteral(u"スタイル設定"));
    buildControls();
}

CDlgStyle::~CDlgStyle() = default;

QWidget *CDlgStyle::control(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void CDlgStyle::buildControls()
{
    // Ids run on from firstId in the order of the texts, so the third caption gets firstId+2 and
    // its value is 2; each radio is also entered in m_controls.
    auto radioGroup = [this](const QString &title, int firstId, std::initializer_list<const char16_t *> texts,
                          QButtonGroup *&group) {
        auto *box = new QGroupBox(title, this);
        auto *layout = new QVBoxLayout(box);
        group = new QButtonGroup(this);
        int id = firstId;
        for (const char16_t *t : texts) {
            auto *r = new QRadioButton(QString::fromUtf16(t), box);
            r->setObjectName(QStringLiteral("control%1").arg(id));
            group->addButton(r, id);
            layout->addWidget(r);
            m_controls[id++] = r;
        }
        tabOnCheckedRadio(group);
        return box;
    };
    // autoDefault is off, so no push button other than OK becomes the default when it has focus.
    auto button = [this](int id, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("control%1").arg(id));
        b->setAutoDefault(false);
        m_controls[id] = b;
        return b;
    };

    // Left column: title, weekday and today styles, fonts.
    auto *nengetsu = radioGroup(QStringLiteral(u"年　月"), IDC_NENGETSU_FIRST,
        { u"2022年1月", u"令和4年1月", u"2022年（令和4年）1月", u"令和4年（2022年）1月", u"Jan. 2022",
            u"JAN. 2022", u"January 2022", u"JANUARY 2022" },
        m_nengetsu);
    auto *youbi = radioGroup(QStringLiteral(u"曜　日"), IDC_YOUBI_FIRST,
        { u"日 月 火 水 木 金 土", u"Sun Mon Tue Wed Thu Fri Sat", u"SUN MON TUE WED THU FRI SAT" }, m_youbi);
    auto *honjitsu = radioGroup(QStringLiteral(u"本　日"), IDC_HONJITSU_FIRST,
        { u"なし", u"点滅", u"反転", u"文字色", u"マーク（上）", u"マーク（下）" }, m_honjitsu);
    auto *todayRow = new QHBoxLayout;
    todayRow->addWidget(button(IDC_TODAY_COLOUR, QStringLiteral(u"色(&E)")));
    m_todaySwatch = new TodaySwatch(this, this);
    todayRow->addWidget(m_todaySwatch);
    todayRow->addStretch();
    // The cast holds because radioGroup gives every box a QVBoxLayout.
    static_cast<QVBoxLayout *>(honjitsu->layout())->addLayout(todayRow);

    // All checkboxes are created up front, so control(id) can find them as the columns below place
    // each one where it belongs.
    for (const Check &c : kChecks) {
        auto *box = new QCheckBox(QString::fromUtf16(c.text), this);
        box->setObjectName(QStringLiteral("control%1").arg(c.id));
        m_controls[c.id] = box;
    }
    static_cast<QVBoxLayout *>(honjitsu->layout())->addWidget(control(IDC_RAISED));

    auto *left = new QVBoxLayout;
    left->addWidget(nengetsu);
    left->addWidget(youbi);
    left->addWidget(honjitsu);
    left->addWidget(button(IDC_FONT_NENGETSU, QStringLiteral(u"年月・曜日のフォント(&C)")));
    left->addWidget(button(IDC_FONT_KIJI, QStringLiteral(u"記事のフォントと文字サイズ(&G)")));
    left->addWidget(button(IDC_FONT_MEMO, QStringLiteral(u"メモ欄のフォントと文字サイズ(&%)")));
    left->addStretch();

    // Middle: the colour sets, transparency, clock and key direction.
    auto *colours = new QGroupBox(QStringLiteral(u"配色"), this);
    auto *colourGrid = new QGridLayout(colours);
    auto *tabRow = new QHBoxLayout;
    m_tabs = new QButtonGroup(this);
    const char16_t *tabTexts[4] = { u"先月\n　以前", u"今月", u"来月", u"再来月\n　以降" };
    // The tab buttons are checkable members of the exclusive group m_tabs with ids 0..3, so the
    // checked one names the colour set in m_tab.
    for (int i = 0; i < 4; ++i) {
        auto *t = button(kTabIds[i], QString::fromUtf16(tabTexts[i]));
        t->setCheckable(true);
        m_tabs->addButton(t, i);
        tabRow->addWidget(t);
    }
    colourGrid->addLayout(tabRow, 0, 1);
    for (int r = 0; r < 6; ++r) {
        const ColourButton &cb = kColourButtons[r];
        colourGrid->addWidget(button(cb.id, QString::fromUtf16(cb.text)), r + 1, 0);
    }
    m_swatches = new SwatchGrid(this, colours);
    // The swatch grid spans rows 1 to 6, level with the six colour buttons.
    colourGrid->addWidget(m_swatches, 1, 1, 6, 1);
    colourGrid->addWidget(control(IDC_DARK), 7, 0, 1, 2);

    auto *toumei = new QGroupBox(QStringLiteral(u"透明度"), this);
    auto *toumeiLayout = new QGridLayout(toumei);
    auto *slider = new QSlider(Qt::Horizontal, toumei);
    slider->setObjectName(QStringLiteral("control%1").arg(IDC_TOUMEIDO));
    // The range 0..100 matches the 0, 50 and 100％ labels below it.
    slider->setRange(0, 100);
    slider->setTickInterval(10);
    slider->setTickPosition(QSlider::TicksBelow);
    m_controls[IDC_TOUMEIDO] = slider;
    toumeiLayout->addWidget(slider, 0, 0, 1, 3);
    toumeiLayout->addWidget(new QLabel(QStringLiteral("0"), toumei), 1, 0, Qt::AlignLeft);
    toumeiLayout->addWidget(new QLabel(QStringLiteral("50"), toumei), 1, 1, Qt::AlignCenter);
    toumeiLayout->addWidget(new QLabel(QStringLiteral(u"100％"), toumei), 1, 2, Qt::AlignRight);
    toumeiLayout->addWidget(control(IDC_NENKAN_TOUMEI), 2, 0, 1, 3);

    auto *jikokuBox = new QGroupBox(QStringLiteral(u"時刻の表示(&T)"), this);
    auto *jikokuLayout = new QHBoxLayout(jikokuBox);
    m_jikoku = new QButtonGroup(this);
    const std::pair<int, const char16_t *> jikoku[3]
        = { { IDC_JIKOKU_HMS, u"時分秒" }, { IDC_JIKOKU_HM, u"時分" }, { IDC_JIKOKU_NONE, u"表示しない" } };
    for (int i = 0; i < 3; ++i) {
        auto *r = new QRadioButton(QString::fromUtf16(jikoku[i].second), jikokuBox);
        r->setObjectName(QStringLiteral("control%1").arg(jikoku[i].first));
        // The group ids 0..2 are the Jikoku values themselves, not the control ids.
        m_jikoku->addButton(r, i);
        jikokuLayout->addWidget(r);
        m_controls[jikoku[i].first] = r;
    }
    tabOnCheckedRadio(m_jikoku);

    // A group box title keeps to one line: the two-line caption is a label inside the box.
    auto *tsukiBox = new QGroupBox(this);
    auto *tsukiOuter = new QVBoxLayout(tsukiBox);
    tsukiOuter->addWidget(new QLabel(QStringLiteral(u"キー／ホイールの場合\n年月が増えるのは"), tsukiBox));
    auto *tsukiLayout = new QHBoxLayout;
    tsukiOuter->addLayout(tsukiLayout);
    m_tsuki = new QButtonGroup(this);
    const std::pair<int, const char16_t *> tsuki[2]
        = { { IDC_TSUKI_PAGEUP, u"PageUp ↑" }, { IDC_TSUKI_PAGEDOWN, u"PageDown ↓" } };
    for (int i = 0; i < 2; ++i) {
        auto *r = new QRadioButton(QString::fromUtf16(tsuki[i].second), tsukiBox);
        r->setObjectName(QStringLiteral("control%1").arg(tsuki[i].first));
        // The group ids 0 and 1 are the TsukiUpward values themselves.
        m_tsuki->addButton(r, i);
        tsukiLayout->addWidget(r);
        m_controls[tsuki[i].first] = r;
    }
    tabOnCheckedRadio(m_tsuki);

    auto *middle = new QVBoxLayout;
    middle->addWidget(colours);
    middle->addWidget(toumei);
    middle->addWidget(jikokuBox);
    middle->addWidget(tsukiBox);
    middle->addStretch();

    // Right: switches, popup size, mode, and the dialog buttons.
    auto *right = new QVBoxLayout;
    right->addWidget(control(IDC_POPUP));
    auto *sizeRow = new QHBoxLayout;
    auto *sizeLabel = new QLabel(QStringLiteral(u"文字サイズ"), this);
    sizeLabel->setObjectName(QStringLiteral("control%1").arg(IDC_MOJISIZE_LABEL));
    m_controls[IDC_MOJISIZE_LABEL] = sizeLabel;
    auto *size = new NumberSpinBox(this);
    size->setObjectName(QStringLiteral("control%1").arg(IDC_MOJISIZE));
    // QSpinBox clamps to this range, so a MojiSize outside it shows the nearest bound and is
    // written back as that bound.
    size->setRange(StyleValues::kMojiSizeMin, StyleValues::kMojiSizeMax);
    m_controls[IDC_MOJISIZE] = size;
    sizeLabel->setBuddy(size);
    sizeRow->addSpacing(20);
    sizeRow->addWidget(sizeLabel);
    sizeRow->addWidget(size);
    sizeRow->addStretch();
    right->addLayout(sizeRow);
    for (int id : { IDC_ORIKAESHI, IDC_MONDAY, IDC_TITLEBAR, IDC_TRAYICON, IDC_HATABI, IDC_NENKAN })
        right->addWidget(control(id));
    auto *minRow = new QHBoxLayout;
    minRow->addSpacing(20);
    minRow->addWidget(control(IDC_NENKAN_MIN));
    right->addLayout(minRow);
    for (int id : { IDC_MARKGAZO, IDC_YOKUGETSU, IDC_FILEBACKUP })
        right->addWidget(control(id));

    auto *mode = new QGroupBox(QStringLiteral(u"モード"), this);
    auto *modeLayout = new QVBoxLayout(mode);
    auto *modeLabel = new QLabel(mode);
    modeLabel->setObjectName(QStringLiteral("control%1").arg(IDC_MODE_LABEL));
    m_controls[IDC_MODE_LABEL] = modeLabel;
    auto *pendingLabel = new QLabel(mode);
    pendingLabel->setObjectName(QStringLiteral("control%1").arg(IDC_PENDING_LABEL));
    m_controls[IDC_PENDING_LABEL] = pendingLabel;
    modeLayout->addWidget(modeLabel);
    modeLayout->addWidget(pendingLabel);
    // The caption stays empty here because showMode sets it.
    modeLayout->addWidget(button(IDC_MODE_BUTTON, QString()));
    modeLayout->addWidget(button(IDC_PENDING_CANCEL, QStringLiteral(u"モード切り替えキャンセル")));
    right->addWidget(mode);
    right->addStretch();

    auto *ok = button(IDOK, QStringLiteral("OK"));
    ok->setDefault(true);
    auto *cancel = button(IDCANCEL, QStringLiteral(u"キャンセル"));
    auto *help = button(IDC_HELP, QStringLiteral(u"ヘルプ(&H)"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);

    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(middle);
    columns->addLayout(right);
    // The columns scroll where the screen is too small for them (a high display scale on a small screen);
    // the dialog's buttons stay in view below them.
    auto *content = new QWidget(this);
    content->setLayout(columns);
    m_content = new QScrollArea(this);
    m_content->setFrameShape(QFrame::NoFrame);
    m_content->setWidgetResizable(true);
    m_content->setWidget(content);
    // The outer layout holds the scroll area as item 0 and the button row as item 1; fitToScreen
    // reads itemAt(1) as the button row, so this order matters.
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_content);
    outer->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CDlgStyle::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgStyle::reject);
    connect(help, &QPushButton::clicked, this, &CDlgStyle::OnHelp);
    connect(control<QPushButton>(IDC_MODE_BUTTON), &QPushButton::clicked, this, &CDlgStyle::OnModeButton);
    connect(
        control<QPushButton>(IDC_PENDING_CANCEL), &QPushButton::clicked, this, &CDlgStyle::OnPendingCancel);
    for (int id : { IDC_FONT_NENGETSU, IDC_FONT_KIJI, IDC_FONT_MEMO })
        connect(control<QPushButton>(id), &QPushButton::clicked, this, [this, id] { OnFontButton(id); });
    // idClicked fires only on user clicks, not on setChecked from fillControls.
    connect(m_honjitsu, &QButtonGroup::idClicked, this, [this](int) { OnTodayRadio(); });
    connect(control<QPushButton>(IDC_TODAY_COLOUR), &QPushButton::clicked, this, &CDlgStyle::OnTodayColour);
    for (const ColourButton &cb : kColourButtons)
        connect(control<QPushButton>(cb.id), &QPushButton::clicked, this,
            [this, id = cb.id] { OnColourButton(id); });
    connect(control<QCheckBox>(IDC_DARK), &QCheckBox::clicked, this, &CDlgStyle::OnDarkColours);
    // UpdateData has to come first because couple reads m_values, not the controls.
    connect(control<QCheckBox>(IDC_POPUP), &QCheckBox::clicked, this, [this] {
        UpdateData();
        couple();
    });
    connect(control<QCheckBox>(IDC_NENKAN), &QCheckBox::clicked, this, [this] {
        UpdateData();
        couple();
    });
}

void CDlgStyle::OnInitDialog()
{
    // The folder is made current before the settings are read; an empty folder leaves the working
    // directory as it is.
    if (!m_appFolder.isEmpty())
        QDir::setCurrent(m_appFolder);
    m_values.read(ProfileFile::programSettings());
    // m_modeShown keeps the mode as read, before OnModeButton can flip m_values.RichMode.
    m_modeShown = m_values.RichMode;

    m_boldFont = font();
    // For example, m_scale 1.5 gives 19 px; a scale below 1/13 gives 0, which keeps the dialog
    // font's own size.
    const int px = static_cast<int>(m_scale * 13);
    if (px > 0)
        m_boldFont.setPixelSize(px);
    m_boldFont.setWeight(QFont::Black);
    // showMode needs m_boldFont set just above, and fitToScreen runs last so the size hints
    // include the mode texts.
    showMode();
    fillControls();
    couple();
    repaintSwatches();
    fitToScreen();
}

void CDlgStyle::fitToScreen()
{
    // The columns ask for their whole size, or what the screen leaves of it beside the window frame, the
    // margins and the buttons; they scroll within that, a scroll bar taking room from the way that does
    // not scroll.
    const QSize whole = m_content->widget()->sizeHint();
    QSize available = whole;
    if (const QScreen *s = screen()) {
        // The frame is taken as two title-bar heights off the height and one off the width; with a
        // 30-pixel title bar that is 60 and 30.
        const int frame = 2 * style()->pixelMetric(QStyle::PM_TitleBarHeight);
        const QMargins margins = layout()->contentsMargins();
        const int buttons = layout()->itemAt(1)->sizeHint().height() + layout()->spacing();
        available = s->availableGeometry().size()
            - QSize(margins.left() + margins.right() + frame / 2,
                margins.top() + margins.bottom() + buttons + frame);
    }
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // For example, content of 900×700 on 800×650 with a 17-pixel bar scrolls both ways and gets
    // 800×650. Content of 700×900 on 1000×650 scrolls only down and gets 717×650, the vertical bar
    // widening it.
    const bool across = whole.width() > available.width();
    const bool down = whole.height() > available.height();
    m_content->setMinimumSize(std::min(whole.width() + (down ? bar : 0), available.width()),
        std::min(whole.height() + (across ? bar : 0), available.height()));
    // adjustSize refits the dialog to the new minimum of the scroll area.
    adjustSize();
}

void CDlgStyle::showMode()
{
    auto *label = control<QLabel>(IDC_MODE_LABEL);
    auto *button = control<QPushButton>(IDC_MODE_BUTTON);
    // Hiding the pending pair and showing the label and button returns to the settled view;
    // m_values.RichMode is left untouched.
    control(IDC_PENDING_LABEL)->hide();
    control(IDC_PENDING_CANCEL)->hide();
    label->show();
    button->show();
    // Both fonts are reset first, so the bold font from the other mode does not linger.
    label->setFont(font());
    button->setFont(font());
    if (m_values.RichMode == 0) {
        label->setText(QStringLiteral(u"現在はプレーンモードです"));
        button->setFont(m_boldFont);
        button->setText(QStringLiteral(u"リッチモードに切り替える"));
    } else {
        label->setFont(m_boldFont);
        label->setText(QStringLiteral(u"現在はリッチモードです"));
        button->setText(QStringLiteral(u"プレーンモードに戻す"));
    }
}

void CDlgStyle::fillControls()
{
    const StyleValues &v = m_values;
    auto check = [](QButtonGroup *g, int id) {
        if (QAbstractButton *b = g->button(id)) {
            b->setChecked(true);
        } else if (QAbstractButton *checked = g->checkedButton()) {
            // A value no radio stands for leaves the group empty.
            g->setExclusive(false);
            checked->setChecked(false);
            g->setExclusive(true);
        }
    };
    // For example, a Nengetsu of 9 finds no button, so the button that was checked is cleared and
    // none stays checked.
    check(m_nengetsu, IDC_NENGETSU_FIRST + v.Nengetsu);
    check(m_youbi, IDC_YOUBI_FIRST + v.Youbi);
    check(m_honjitsu, IDC_HONJITSU_FIRST + v.Honjitsu);
    // m_tab is bounded, so an out-of-range tab still checks an existing button.
    check(m_tabs, qBound(0, m_tab, 3));
    // These two groups use their values as ids directly.
    check(m_tsuki, v.TsukiUpward);
    check(m_jikoku, v.Jikoku);
    for (const Check &c : kChecks)
        control<QCheckBox>(c.id)->setChecked(v.*c.member == 1);
    // QSlider clamps to 0..100, so a stored 150 shows as 100 and UpdateData then writes back 100.
    control<QSlider>(IDC_TOUMEIDO)->setValue(v.Toumeido);
    control<QSpinBox>(IDC_MOJISIZE)->setValue(v.MojiSize);
}

void CDlgStyle::UpdateData()
{
    StyleValues &v = m_values;
    takeRadio(m_nengetsu, IDC_NENGETSU_FIRST, v.Nengetsu);
    takeRadio(m_youbi, IDC_YOUBI_FIRST, v.Youbi);
    takeRadio(m_honjitsu, IDC_HONJITSU_FIRST, v.Honjitsu);
    takeRadio(m_tabs, 0, m_tab);
    takeRadio(m_tsuki, 0, v.TsukiUpward);
    takeRadio(m_jikoku, 0, v.Jikoku);
    for (const Check &c : kChecks)
        v.*c.member = control<QCheckBox>(c.id)->isChecked() ? 1 : 0;
    v.Toumeido = control<QSlider>(IDC_TOUMEIDO)->value();
    v.MojiSize = control<QSpinBox>(IDC_MOJISIZE)->value();
}

void CDlgStyle::couple()
{
    const StyleValues &v = m_values;
    // Today's colour is used only for Honjitsu 3 and above, the same test that swatchColour makes.
    control(IDC_TODAY_COLOUR)->setEnabled(v.Honjitsu >= 3);
    for (int id : { IDC_JIKOKU_HMS, IDC_JIKOKU_HM, IDC_JIKOKU_NONE })
        control(id)->setEnabled(m_wide != 0);
    for (int id : { IDC_MOJISIZE_LABEL, IDC_MOJISIZE })
        control(id)->setEnabled(v.Popup == 1);
    control(IDC_NENKAN_MIN)->setEnabled(v.Nenkan == 1);
}

void CDlgStyle::accept()
{
    UpdateData();
    // bound runs on the values just taken from the controls, before the dialog closes and the
    // caller reads m_values.
    m_values.bound();
    QDialog::accept();
}

void CDlgStyle::keyPressEvent(QKeyEvent *event)
{
    // F1 opens the help page instead of going to QDialog's key handling.
    if (event->key() == Qt::Key_F1) {
        OnHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDlgStyle::OnHelp()
{
    if (!m_appFolder.isEmpty())
        QDir::setCurrent(m_appFolder);
    helpviewer::showHelpTopic(QStringLiteral("Style.htm"));
}

void CDlgStyle::OnModeButton()
{
    // Leaving rich mode asks first; any answer but Yes leaves the mode as it is.
    if (m_values.RichMode == 1) {
        const int answer = msgbox::show(
            QStringLiteral(u"プレーンモードに戻すと、\n文字装飾情報はファイルから消えます\n\n戻しますか？"),
            QString(), msgbox::Buttons::YesNo, msgbox::Icon::None, this);
        if (answer != msgbox::IdYes)
            return;
    }
    // Only m_values is flipped; showMode is not called, so the settled label and button give way
    // to the pending pair until OnPendingCancel flips the mode back.
    m_values.RichMode = m_values.RichMode == 1 ? 0 : 1;
    control(IDC_MODE_LABEL)->hide();
    control(IDC_MODE_BUTTON)->hide();
    control<QLabel>(IDC_PENDING_LABEL)
        ->setText(m_values.RichMode == 0
                ? QStringLiteral(u"ＯＫボタンで閉じると\nプレーンモードに戻ります")
                : QStringLiteral(u"ＯＫボタンで閉じると\nリッチモードに切り替わります"));
    control(IDC_PENDING_LABEL)->show();
    control(IDC_PENDING_CANCEL)->show();
    // The swatches are repainted because the shape of the article row depends on RichMode.
    repaintSwatches();
}

void CDlgStyle::OnPendingCancel()
{
    // The pending view is reached only after one flip, so flipping again restores the mode that
    // was shown.
    m_values.RichMode = m_values.RichMode == 1 ? 0 : 1;
    control(IDC_MODE_LABEL)->show();
    control(IDC_MODE_BUTTON)->show();
    control(IDC_PENDING_LABEL)->hide();
    control(IDC_PENDING_CANCEL)->hide();
    repaintSwatches();
}

void CDlgStyle::OnFontButton(int id)
{
    StyleValues &v = m_values;
    // The year-month font has no size, so only the face and the character set are exchanged.
    if (id == IDC_FONT_NENGETSU) {
        CDlgFontStyleNengetsu dlg(this);
        dlg.setInitialFont(v.Font, v.CharSet);
        if (dlg.DoModal() == CDlgFontStyleNengetsu::IDOK) {
            v.Font = dlg.chosenFace();
            v.CharSet = dlg.chosenCharSet();
        }
        return;
    }
    const bool memo = id == IDC_FONT_MEMO;
    CDlgFontStyleKiji dlg(this);
    dlg.m_mode = memo ? CDlgFontStyleKiji::ModeMemo : CDlgFontStyleKiji::ModeArticle;
    dlg.setInitialFont(memo ? v.MemoFont : v.KijiFont, memo ? v.MemoCharSet : v.KijiCharSet,
        memo ? v.MemoFontSize : v.KijiFontSize);
    if (dlg.DoModal() != CDlgFontStyleKiji::IDOK)
        return;
    (memo ? v.MemoFont : v.KijiFont) = dlg.chosenFace();
    (memo ? v.MemoCharSet : v.KijiCharSet) = dlg.chosenCharSet();
    (memo ? v.MemoFontSize : v.KijiFontSize) = dlg.chosenPointSize();
}

void CDlgStyle::OnTodayRadio()
{
    // Only the today group is read, not every control, before the dependent button is enabled.
    takeRadio(m_honjitsu, IDC_HONJITSU_FIRST, m_values.Honjitsu);
    couple();
    repaintSwatches();
}

void CDlgStyle::OnTodayColour()
{
    // A cancelled chooser returns nothing, and the colour is left unchanged.
    if (const auto c = choosers::chooseColour(this, toQColor(m_values.Color))) {
        m_values.Color = fromQColor(*c);
        repaintSwatches();
    }
}

void CDlgStyle::OnColourButton(int id)
{
    // UpdateData runs first so that m_tab follows the tab that is checked now.
    UpdateData();
    colourkeys::Kind kind = colourkeys::Background;
    // An id with no entry in the table keeps the kind Background.
    for (const ColourButton &cb : kColourButtons)
        if (cb.id == id)
            kind = cb.kind;
    // In rich mode the articles carry one colour, the current month's.
    const int set = kind == colourkeys::Article && m_values.RichMode == 1 ? int(ColourSets::Kongetsu)
                                                                          : qBound(0, m_tab, 3);
    // colour is a reference into m_values, so the choice below edits the set in place.
    COLORREF &colour = colourkeys::colourOf(m_values.colours[set], kind);
    if (const auto c = choosers::chooseColour(this, toQColor(colour))) {
        colour = fromQColor(*c);
        repaintSwatches();
    }
}

void CDlgStyle::OnDarkColours()
{
    // The checkbox has already toggled itself on the click, so flipping the member keeps m_values
    // in step with it without UpdateData; the colour sets are then read again from the program
    // settings.
    m_values.DarkColors = m_values.DarkColors == 1 ? 0 : 1;
    m_values.readColours(ProfileFile::programSettings());
    repaintSwatches();
}

COLORREF CDlgStyle::swatchColour(int row, int column) const
{
    // Row -1 is the today swatch, which shows kNoColour while Honjitsu is below 3.
    if (row < 0)
        return m_values.Honjitsu >= 3 ? m_values.Color : kNoColour;
    if (row == colourkeys::Article && m_values.RichMode == 1)
        return m_values.colours[ColourSets::Kongetsu].article;
    // The bounds map any row or column onto a real cell; for example, row 7 reads row 5.
    return colourkeys::colourOf(m_values.colours[qBound(0, column, 3)], colourkeys::Kind(qBound(0, row, 5)));
}

void CDlgStyle::repaintSwatches()
{
    // update only schedules a repaint, so several changes in a row are drawn once.
    m_swatches->update();
    m_todaySwatch->update();
}
