/*
 * Builds the font dialog that the rich article fields use to decorate text, and DecorateSelection,
 * which runs that dialog on a text selection. The constructor lays out the face, style, size and
 * character-set lists, an effects group with sixteen colours, and, when the style colour is
 * offered, a swatch and its check. OnInitDialog loads m_font and the colours the caller set, and
 * every control change calls updateSample. accept checks the size before OnOK copies the controls
 * back into m_font, m_colour and m_checkValue. DecorateSelection turns a QTextCharFormat into a
 * RichFont, and turns the choice back into a format that it merges into the selection.
 */
#include "dialogs/CDlgFontRichEdit.h"

#include "dialogs/FontLists.h"
#include "platform/ArticleSizes.h"
#include <QTextCharFormat>
#include <QTextCursor>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Pairs the colour name shown in the list with its COLORREF, which also becomes the list entry's
// data.
struct NamedColour
{
    const char16_t *name;
    COLORREF colour;
};

// The sixteen colours the desktop's font dialog offers.
const NamedColour kColours[] = {
    { u"黒", rgbColor(0, 0, 0) },
    { u"マルーン", rgbColor(128, 0, 0) },
    { u"緑", rgbColor(0, 128, 0) },
    { u"オリーブ", rgbColor(128, 128, 0) },
    { u"ネイビー", rgbColor(0, 0, 128) },
    { u"紫", rgbColor(128, 0, 128) },
    { u"ティール", rgbColor(0, 128, 128) },
    { u"灰色", rgbColor(128, 128, 128) },
    { u"銀", rgbColor(192, 192, 192) },
    { u"赤", rgbColor(255, 0, 0) },
    { u"ライム", rgbColor(0, 255, 0) },
    { u"黄", rgbColor(255, 255, 0) },
    { u"青", rgbColor(0, 0, 255) },
    { u"フクシア", rgbColor(255, 0, 255) },
    { u"水色", rgbColor(0, 255, 255) },
    { u"白", rgbColor(255, 255, 255) },
};

// A 16 by 12 pixmap filled with the colour, used as the icon of a colour entry.
QIcon swatchIcon(COLORREF c)
{
    QPixmap pm(16, 12);
    pm.fill(toQColor(c));
    return QIcon(pm);
}

// Formats a size in tenths of a point the way the size list shows it: 120 gives "12" and 105 gives
// "10.5".
QString sizeText(int tenths)
{
    return tenths % 10 == 0 ? QString::number(tenths / 10) : QString::number(tenths / 10.0, 'f', 1);
}

} // namespace

CDlgFontRichEdit::CDlgFontRichEdit(const RichFont &initial, QWidget *parent, StyleColour styleColour)
    : ShowInitDialog(parent)
    , m_font(initial)
{
    const bool offered = styleColour == StyleColour::Offered;
    setWindowTitle(offered ? QStringLiteral(u"記事のフォントと文字飾り") : QStringLiteral(u"フォント"));

    QStringList families = QFontDatabase::families();
    if (!initial.face.isEmpty() && !families.contains(initial.face))
        families.prepend(initial.face); // a stored face keeps its name even where it is only substituted
    m_faceList = fontlists::faceList(families, this);

    m_styleList = new QComboBox(this);
    m_styleList->addItems({ QStringLiteral(u"標準"), QStringLiteral(u"斜体"), QStringLiteral(u"太字"),
        QStringLiteral(u"太字 斜体") });

    m_sizeList = fontlists::sizeList(this);
    m_charSetList = fontlists::charSetList(this);

    auto *effects = new QGroupBox(QStringLiteral(u"文字飾り"), this);
    m_strikeOut = new QCheckBox(QStringLiteral(u"取消し線(&K)"), effects);
    m_underline = new QCheckBox(QStringLiteral(u"下線(&U)"), effects);
    m_colourList = new QComboBox(effects);
    for (const NamedColour &c : kColours)
        m_colourList->addItem(swatchIcon(c.colour), QString::fromUtf16(c.name), static_cast<uint>(c.colour));
    auto *colourLabel = new QLabel(QStringLiteral(u"色(&C)："), effects);
    colourLabel->setBuddy(m_colourList);
    auto *effectsLayout = new QVBoxLayout(effects);
    effectsLayout->addWidget(m_strikeOut);
    effectsLayout->addWidget(m_underline);
    effectsLayout->addWidget(colourLabel);
    effectsLayout->addWidget(m_colourList);

    m_swatch = new QLineEdit(this);
    m_swatch->setObjectName(QStringLiteral("swatch3553"));
    m_swatch->setReadOnly(true);
    m_swatch->setFocusPolicy(Qt::NoFocus);
    m_swatch->setFixedSize(40, 20);
    auto *swatchLabel = new QLabel(QStringLiteral(u"「スタイル設定」で\n設定されている色"), this);
    m_useStyleColour = new QCheckBox(QStringLiteral(u"この色にする(&M)"), this);

    const fontlists::Sample sample = fontlists::sample(QSize(160, 60), this);
    m_sample = sample.label;
    auto *sampleBox = sample.box;

    auto *buttons = fontlists::okCancel(this);

    auto *grid = new QGridLayout(this);
    auto label
        = [this](const QString &text, QWidget *buddy) { return fontlists::buddyLabel(text, buddy, this); };
    grid->addWidget(label(QStringLiteral(u"フォント名(&F):"), m_faceList), 0, 0);
    grid->addWidget(label(QStringLiteral(u"スタイル(&Y):"), m_styleList), 0, 1);
    grid->addWidget(label(QStringLiteral(u"サイズ(&S):"), m_sizeList), 0, 2);
    grid->addWidget(m_faceList, 1, 0);
    grid->addWidget(m_styleList, 1, 1);
    grid->addWidget(m_sizeList, 1, 2);
    grid->addWidget(buttons, 1, 3, 2, 1, Qt::AlignTop);
    grid->addWidget(effects, 2, 0, 3, 1);
    grid->addWidget(sampleBox, 2, 1, 1, 2);
    grid->addWidget(label(QStringLiteral(u"文字セット(&R):"), m_charSetList), 3, 1);
    grid->addWidget(m_charSetList, 3, 2);
    auto *swatchRow = new QHBoxLayout;
    swatchRow->addWidget(m_swatch);
    swatchRow->addWidget(swatchLabel);
    swatchRow->addStretch();
    grid->addLayout(swatchRow, 4, 1, 1, 2);
    grid->addWidget(m_useStyleColour, 5, 1, 1, 2);
    // The swatch row and the check are in the layout in both modes but are visible only when the
    // style colour is offered.
    m_swatch->setVisible(offered);
    swatchLabel->setVisible(offered);
    m_useStyleColour->setVisible(offered);

    // Any change of face, style, size, colour or effect redraws the sample; the character set does
    // not take part in it.
    connect(m_faceList, &QComboBox::currentTextChanged, this, &CDlgFontRichEdit::updateSample);
    connect(m_styleList, &QComboBox::currentIndexChanged, this, &CDlgFontRichEdit::updateSample);
    connect(m_sizeList, &QComboBox::currentTextChanged, this, &CDlgFontRichEdit::updateSample);
    connect(m_colourList, &QComboBox::currentIndexChanged, this, &CDlgFontRichEdit::updateSample);
    connect(m_strikeOut, &QCheckBox::toggled, this, &CDlgFontRichEdit::updateSample);
    connect(m_underline, &QCheckBox::toggled, this, &CDlgFontRichEdit::updateSample);
}

CDlgFontRichEdit::~CDlgFontRichEdit() = default;

void CDlgFontRichEdit::selectColour(COLORREF colour)
{
    // Looks the colour up by its data, so a colour already added as カスタム is found again rather
    // than added a second time.
    int i = m_colourList->findData(static_cast<uint>(colour));
    if (i < 0) {
        // A colour outside the sixteen stays choosable under its own entry.
        m_colourList->addItem(swatchIcon(colour), QStringLiteral(u"カスタム"), static_cast<uint>(colour));
        i = m_colourList->count() - 1;
    }
    m_colourList->setCurrentIndex(i);
}

void CDlgFontRichEdit::OnInitDialog()
{
    const int face = m_faceList->findText(m_font.face);
    if (face >= 0)
        m_faceList->setCurrentIndex(face);
    else
        m_faceList->setEditText(m_font.face);
    // Style index 0 is 標準, 1 斜体, 2 太字 and 3 太字 斜体: weight 700 or more adds 2 and italic adds 1, so
    // a bold italic font gives 3. updateSample and OnOK decode the index with >= 2 and % 2.
    m_styleList->setCurrentIndex((m_font.weight >= 700 ? 2 : 0) + (m_font.italic ? 1 : 0));
    m_sizeList->setCurrentText(sizeText(m_font.pointSizeTenths));
    const int cs = m_charSetList->findData(m_font.charSet);
    // A character set that the list does not hold falls back to the list's last entry.
    m_charSetList->setCurrentIndex(cs >= 0 ? cs : m_charSetList->count() - 1);
    m_strikeOut->setChecked(m_font.strikeOut);
    m_underline->setChecked(m_font.underline);
    // Runs before updateSample, so the sample takes its colour from this selection.
    selectColour(m_initialColour);
    m_useStyleColour->setChecked(m_checkValue != 0);

    // The swatch always shows the style colour, whatever colour is chosen in the list.
    QPalette p = m_swatch->palette();
    p.setColor(QPalette::Base, toQColor(m_styleColour));
    m_swatch->setPalette(p);
    m_swatch->setAutoFillBackground(true);
    updateSample();
}

void CDlgFontRichEdit::updateSample()
{
    // The sample follows the controls, not m_font: a size that does not parse or is not positive
    // draws at 12 points, and anything above 72 draws at 72, so 96 draws at 72.
    QFont f(m_faceList->currentText());
    bool ok = false;
    const double size = m_sizeList->currentText().toDouble(&ok);
    f.setPointSizeF(ok && size > 0 ? qMin(size, 72.0) : 12.0);
    f.setBold(m_styleList->currentIndex() >= 2);
    f.setItalic(m_styleList->currentIndex() % 2 == 1);
    f.setUnderline(m_underline->isChecked());
    f.setStrikeOut(m_strikeOut->isChecked());
    m_sample->setFont(f);
    QPalette p = m_sample->palette();
    p.setColor(QPalette::WindowText, toQColor(static_cast<COLORREF>(m_colourList->currentData().toUInt())));
    m_sample->setPalette(p);
}

void CDlgFontRichEdit::OnOK()
{
    // The check is stored as 1 or 0, and DecorateSelection tests it against 1.
    m_checkValue = m_useStyleColour->isChecked() ? 1 : 0;
    m_font.face = m_faceList->currentText().trimmed();
    m_font.charSet = m_charSetList->currentData().toInt();
    m_font.weight = m_styleList->currentIndex() >= 2 ? 700 : 400;
    m_font.italic = m_styleList->currentIndex() % 2 == 1;
    m_font.underline = m_underline->isChecked();
    m_font.strikeOut = m_strikeOut->isChecked();
    bool ok = false;
    // The size is rounded to tenths: 10.5 gives 105, and 10.46 gives 104.6 + 0.5 truncated to 105.
    // A size that does not parse or is under 1 leaves the size the dialog opened with in m_font.
    const double size = m_sizeList->currentText().toDouble(&ok);
    if (ok && size >= 1.0)
        m_font.pointSizeTenths = static_cast<int>(size * 10.0 + 0.5);
    m_colour = static_cast<COLORREF>(m_colourList->currentData().toUInt());
}

void CDlgFontRichEdit::accept()
{
    // When fontlists::sizeTaken rejects the size text, the dialog stays open and nothing is copied
    // back.
    if (!fontlists::sizeTaken(m_sizeList, this))
        return;
    OnOK();
    QDialog::accept();
}

bool DecorateSelection(QTextCursor &cursor, const QTextCharFormat &current, const QString &fallbackFace,
    double fallbackPoints, int charSet, COLORREF styleColour, QWidget *parent,
    CDlgFontRichEdit::StyleColour offered)
{
    RichFont font;
    const QStringList families = current.fontFamilies().toStringList();
    // A format without a family opens on fallbackFace, and one without a point size opens on
    // fallbackPoints, converted to tenths by articlesizes.
    font.face = families.isEmpty() ? fallbackFace : families.first();
    font.charSet = charSet;
    font.pointSizeTenths
        = articlesizes::dialogTenths(current.fontPointSize() > 0 ? current.fontPointSize() : fallbackPoints);
    // QFont::Bold or heavier maps to 700 and anything lighter to 400, the only two weights the
    // dialog offers.
    font.weight = current.fontWeight() >= QFont::Bold ? 700 : 400;
    font.italic = current.fontItalic();
    font.underline = current.fontUnderline();
    font.strikeOut = current.fontStrikeOut();

    CDlgFontRichEdit dlg(font, parent, offered);
    // The colour list opens on the selection's own colour when it has a foreground brush, and on
    // the style colour otherwise.
    dlg.m_initialColour
        = current.hasProperty(QTextFormat::ForegroundBrush) && current.foreground().style() != Qt::NoBrush
        ? fromQColor(current.foreground().color())
        : styleColour;
    dlg.m_styleColour = styleColour;
    dlg.m_checkValue = 0;
    if (dlg.DoModal() != CDlgFontRichEdit::IDOK)
        return false;
    const RichFont chosen = dlg.chosenFont();
    QTextCharFormat apply;
    // Every font attribute is set, so mergeCharFormat overrides each of them across the whole
    // selection while other properties of the text stay as they were.
    apply.setFontFamilies(QStringList { chosen.face });
    apply.setFontPointSize(articlesizes::cellPointSizeFromTenths(chosen.pointSizeTenths));
    apply.setFontWeight(chosen.weight >= 700 ? QFont::Bold : QFont::Normal);
    apply.setFontItalic(chosen.italic);
    apply.setFontUnderline(chosen.underline);
    apply.setFontStrikeOut(chosen.strikeOut);
    // With the check set, the style colour is applied whatever colour the list shows.
    apply.setForeground(toQColor(dlg.m_checkValue == 1 ? styleColour : dlg.chosenColour()));
    cursor.mergeCharFormat(apply);
    return true;
}
