/*
 * Builds the print-settings dialog on a fixed layout in dialog units: a font button, four
 * colour-mode radios in one button group, a note, and OK and Cancel. DoModal runs OnInitDialog
 * first, which pushes m_HaishokuBango into the radios, and then the modal loop. On OK, accept
 * copies the checked radio's value back into m_HaishokuBango. OnFont replaces the three font
 * members only when the nested font dialog returns IDOK, and the caller reads all four members
 * after IDOK.
 */
#include "dialogs/CDlgPrintSettei.h"

#include "dialogs/CDlgFontStyleKiji.h"
#include "platform/DialogUnits.h"
#include "platform/RadioTabStop.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

CDlgPrintSettei::CDlgPrintSettei(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral(u"ページ印刷設定"));
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    // The dialog units are measured from the 8-point font set just above, so that font has to be
    // in place before du is built; every rectangle below scales with it.
    const DialogUnits du(font());
    setFixedSize(du.x(259), du.y(180));

    m_fontButton = new QPushButton(QStringLiteral(u"記事のフォントと文字サイズ"), this);
    m_fontButton->setGeometry(du.rect(10, 6, 240, 18));
    m_fontButton->setAutoDefault(false);
    connect(m_fontButton, &QPushButton::clicked, this, &CDlgPrintSettei::OnFont);

    auto *group = new QGroupBox(QStringLiteral(u"配色"), this);
    group->setGeometry(du.rect(5, 30, 245, 114));

    struct Radio
    {
        const char16_t *caption;
        int x, y, width, height;
    };
    const Radio radios[4] = {
        { u"スタイル設定通りの画面の色（※）で印刷する", 15, 44, 170, 8 },
        { u"スタイル設定通りの画面の色（※）だが、背景は塗らない\n（文字色が薄いときは不向きです）", 15, 60,
            215, 16 },
        { u"４色（日曜・祝日：赤、土曜：青、特定日：ピンク、その他：黒）", 15, 82, 228, 8 },
        { u"１色（黒）", 15, 100, 54, 8 },
    };
    m_group = new QButtonGroup(this);
    for (int value = 0; value < 4; ++value) {
        const Radio &r = radios[value];
        auto *b = new QRadioButton(QString::fromUtf16(r.caption), this);
        // The template's boxes are sized for the desktop's dialog font; let a wider font keep its text whole.
        const QRect box = du.rect(r.x, r.y, r.width, r.height);
        b->setGeometry(box.x(), box.y(), std::max(box.width(), b->sizeHint().width()),
            std::max(box.height(), b->sizeHint().height()));
        // The object name takes the radio's id by value, so value 0 is named radio4322 and value 2
        // is named radio4321.
        b->setObjectName(QStringLiteral("radio%1").arg(kModeRadioIds[static_cast<std::size_t>(value)]));
        // The group id is the value 0..3 itself, which is what checkedId hands back in accept.
        m_group->addButton(b, value);
        m_radios[static_cast<std::size_t>(value)] = b;
    }
    tabOnCheckedRadio(m_group);

    auto *note = new QLabel(
        QStringLiteral(u"（※）リッチモードにおける記事欄の文字装飾は\n        印刷に反映されません"), this);
    note->setGeometry(du.rect(45, 118, 166, 18));
    // adjustSize grows the label to its text's size hint, so both lines show even if the template
    // box is too small.
    note->adjustSize();

    m_ok = new QPushButton(QStringLiteral(u"ＯＫ"), this);
    m_ok->setGeometry(du.rect(55, 152, 55, 18));
    // Enter presses OK; the other two buttons have autoDefault off, so focusing them does not move
    // the default.
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &CDlgPrintSettei::accept);
    m_cancel = new QPushButton(QStringLiteral(u"キャンセル"), this);
    m_cancel->setGeometry(du.rect(150, 152, 50, 18));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &CDlgPrintSettei::reject);
}

void CDlgPrintSettei::OnInitDialog()
{
    // A value outside the four modes checks no button, as the radio binding leaves it.
    m_group->setExclusive(false);
    for (QRadioButton *b : m_radios)
        b->setChecked(false);
    m_group->setExclusive(true);
    // The keyboard starts on the group, at its chosen button (the first while none is).
    if (m_HaishokuBango >= 0 && m_HaishokuBango < 4) {
        m_radios[static_cast<std::size_t>(m_HaishokuBango)]->setChecked(true);
        m_radios[static_cast<std::size_t>(m_HaishokuBango)]->setFocus();
    } else {
        m_radios[0]->setFocus();
    }
}

int CDlgPrintSettei::DoModal()
{
    OnInitDialog();
    // Only accept leads to IDOK; Escape or closing the window gives IDCANCEL.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CDlgPrintSettei::accept()
{
    // checkedId is -1 while no button is checked, so a value outside the four modes survives OK
    // unchanged.
    if (m_group->checkedId() >= 0)
        m_HaishokuBango = m_group->checkedId();
    QDialog::accept();
}

void CDlgPrintSettei::OnFont()
{
    CDlgFontStyleKiji dlg(this);
    dlg.m_mode = CDlgFontStyleKiji::ModeArticle;
    // 0 means no resolution was set, and the font dialog keeps its own.
    if (m_logPixelsY > 0)
        dlg.setLogPixelsY(m_logPixelsY);
    // The dialog takes the face cut to a font record's 31 bytes at a character boundary.
    dlg.setInitialFont(m_FontName, m_InsatsuCharSet, m_FontSize);
    // On cancel, all three font members stay as they were.
    if (dlg.DoModal() != CDlgFontStyleKiji::IDOK)
        return;
    // The three values are taken together, so face, character set and size always come from one
    // choice.
    m_FontName = dlg.chosenFace();
    m_InsatsuCharSet = dlg.chosenCharSet();
    m_FontSize = dlg.chosenPointSize();
}
