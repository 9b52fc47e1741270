/*
 * Turns a font record (CP932 face bytes, character set, pixel height) into list selections and
 * back. A subclass builds the dialog, calls setRecord before OnInitDialog shows it, and reads the
 * chosen* getters after OK. OnInitDialog selects the face, character set and size from m_face,
 * m_charSet and m_height. updateSample redraws the sample on every face or size edit. accept
 * writes the lists back into those same three fields, leaving a value unchanged wherever the user
 * left its control as offered.
 */
#include "dialogs/FontChoiceDialog.h"

#include "dialogs/FontLists.h"
#include "platform/Cp932.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <cmath>
#include <cstdlib>

namespace {

// Walks whole CP932 characters and stops before one that would pass kFaceBytes, so a double-byte
// character is never split: 30 bytes followed by a 2-byte character keeps 30.
std::string cutFace(const std::string &face)
{
    std::size_t end = 0;
    while (end < face.size()) {
        const std::size_t len = cp932::charLength(face, end);
        if (end + len > FontChoiceDialog::kFaceBytes)
            break;
        end += len;
    }
    return face.substr(0, end);
}

// Four significant digits: 12.0 gives "12" and 10.5 gives "10.5". OnInitDialog and accept use the
// same formatting, so equal text means the size was not edited.
QString sizeText(double points)
{
    return QString::number(points, 'g', 4);
}

} // namespace

int mulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    // The product is taken in 64 bits because int times int can overflow before the division.
    const long long product = static_cast<long long>(number) * numerator;
    const long long d = std::llabs(denominator);
    // Rounds the magnitude half up, then restores the sign. For example, mulDiv(-15, 72, 96) gives
    // 1080/96 = 11.25, which becomes -11.
    const long long q = (std::llabs(product) + d / 2) / d;
    return static_cast<int>(((product < 0) != (denominator < 0)) ? -q : q);
}

FontChoiceDialog::FontChoiceDialog(const QString &caption, bool withSize, QWidget *parent)
    : ShowInitDialog(parent)
    , m_withSize(withSize)
{
    setWindowTitle(caption);

    m_faceList = fontlists::faceList(QFontDatabase::families(), this);
    m_faceList->setObjectName(QStringLiteral("faceList1136"));

    m_sizeList = fontlists::sizeList(this);
    m_sizeList->setObjectName(QStringLiteral("sizeList1138"));

    m_charSetList = fontlists::charSetList(this);
    m_charSetList->setObjectName(QStringLiteral("charSetList1140"));

    const fontlists::Sample sample = fontlists::sample(QSize(180, 64), this);
    m_sample = sample.label;
    auto *sampleBox = sample.box;

    auto *buttons = fontlists::okCancel(this);

    auto label
        = [this](const QString &text, QWidget *buddy) { return fontlists::buddyLabel(text, buddy, this); };
    auto *sizeLabel = label(QStringLiteral(u"サイズ(&S):"), m_sizeList);
    auto *grid = new QGridLayout(this);
    grid->addWidget(label(QStringLiteral(u"フォント名(&F):"), m_faceList), 0, 0);
    grid->addWidget(sizeLabel, 0, 1);
    grid->addWidget(m_faceList, 1, 0);
    grid->addWidget(m_sizeList, 1, 1);
    grid->addWidget(buttons, 1, 2, 2, 1, Qt::AlignTop);
    grid->addWidget(sampleBox, 2, 0, 1, 2);
    grid->addWidget(label(QStringLiteral(u"文字セット(&R):"), m_charSetList), 3, 0);
    grid->addWidget(m_charSetList, 4, 0);
    // Where only the face counts the size list stays in the dialog, hidden, as the sample still needs a
    // height.
    sizeLabel->setVisible(withSize);
    m_sizeList->setVisible(withSize);

    // Both lists feed the sample, so it follows typing as well as picking.
    connect(m_faceList, &QComboBox::currentTextChanged, this, &FontChoiceDialog::updateSample);
    connect(m_sizeList, &QComboBox::currentTextChanged, this, &FontChoiceDialog::updateSample);
}

int FontChoiceDialog::dpi() const
{
    if (m_logPixelsY > 0)
        return m_logPixelsY;
    // Falls back to 96 when the widget reports no positive DPI.
    const int d = logicalDpiY();
    return d > 0 ? d : 96;
}

void FontChoiceDialog::setRecord(const std::string &face, int charSet, int height)
{
    m_face = cutFace(face);
    m_charSet = charSet;
    // A height of -16 is stored as 16.
    m_height = std::abs(height);
}

void FontChoiceDialog::OnInitDialog()
{
    const QString face = cp932::decode(m_face);
    const int i = m_faceList->findText(face);
    if (i >= 0) {
        m_faceList->setCurrentIndex(i);
    } else {
        // A stored face keeps its name even where it is only substituted.
        m_faceList->insertItem(0, face);
        m_faceList->setCurrentIndex(0);
    }
    // An unknown character set is added as its own item, so accept's currentData returns it
    // unchanged.
    int cs = m_charSetList->findData(m_charSet);
    if (cs < 0) {
        m_charSetList->addItem(QStringLiteral(u"文字セット %1").arg(m_charSet), m_charSet);
        cs = m_charSetList->count() - 1;
    }
    m_charSetList->setCurrentIndex(cs);
    // At 96 dpi a height of 16 shows as mulDiv(16, 72, 96) = 12 points.
    m_sizeList->setCurrentText(sizeText(std::abs(mulDiv(m_height, 72, dpi()))));
    updateSample();
}

void FontChoiceDialog::updateSample()
{
    QFont f(m_faceList->currentText());
    bool ok = false;
    const double points = m_sizeList->currentText().toDouble(&ok);
    // At 96 dpi, 10.5 points gives 14 pixels. With no valid size shown, the stored height is used.
    // The 4..96 bound limits only the sample.
    const int px = m_withSize && ok && points > 0 ? static_cast<int>(points * dpi() / 72.0 + 0.5) : m_height;
    f.setPixelSize(qBound(4, px, 96));
    m_sample->setFont(f);
}

void FontChoiceDialog::accept()
{
    // A size outside the range keeps the dialog open.
    if (m_withSize && !fontlists::sizeTaken(m_sizeList, this))
        return;
    const QString face = m_faceList->currentText().trimmed();
    // Comparing decoded text keeps the original bytes when the face is untouched. Only an edited
    // face is re-encoded and cut.
    if (face != cp932::decode(m_face))
        m_face = cutFace(cp932::encode(face));
    m_charSet = m_charSetList->currentData().toInt();
    // Example of the round trip: at 120 dpi a height of 14 is offered as 8 points (1008/120 =
    // 8.4), and converting 8 back would give 13. An empty or non-numeric size keeps the height.
    if (m_withSize) {
        bool ok = false;
        const double points = m_sizeList->currentText().toDouble(&ok);
        // A size left as offered keeps the height it was offered from, so a size survives the round trip.
        if (ok && points >= 1.0
            && m_sizeList->currentText() != sizeText(std::abs(mulDiv(m_height, 72, dpi()))))
            m_height = static_cast<int>(std::lround(points * dpi() / 72.0));
    }
    QDialog::accept();
}
