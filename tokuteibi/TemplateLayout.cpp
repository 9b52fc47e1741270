/*
 * Converts template coordinates, given in dialog units of a 9-point application font, into pixel
 * geometry, and creates the dialog's captions with them. The constructor sets that font and the
 * fixed size first, so later text is measured with the same font the units come from.
 */
#include "tokuteibi/TemplateLayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <algorithm>

TemplateLayout::TemplateLayout(QDialog *dialog, int width, int height)
    : m_dialog(dialog)
    , m_units(dialogFont())
{
    m_dialog->setFont(dialogFont());
    m_dialog->setFixedSize(m_units.x(width), m_units.y(height));
}

QFont TemplateLayout::dialogFont()
{
    QFont font = QApplication::font();
    font.setPointSize(9);
    return font;
}

void TemplateLayout::place(QWidget *control, int x, int y, int width, int height) const
{
    QRect r = m_units.rect(x, y, width, height);
    // Only these caption types widen, and only to their size hint; the height and every other
    // control keep the template's box.
    if (qobject_cast<QLabel *>(control) || qobject_cast<QCheckBox *>(control)
        || qobject_cast<QRadioButton *>(control))
        r.setWidth(std::max(r.width(), control->sizeHint().width()));
    control->setGeometry(r);
}

QLabel *TemplateLayout::label(const QString &text, int x, int y, int width, int height) const
{
    auto *l = new QLabel(text, m_dialog);
    place(l, x, y, width, height);
    return l;
}

QLabel *TemplateLayout::phrasedLabel(const QStringList &phrases, int x, int y, int width, int height) const
{
    const QRect r = m_units.rect(x, y, width, height);
    const QFontMetrics fm(dialogFont());
    QStringList lines;
    for (const QString &phrase : phrases) {
        // Greedy fill: a phrase joins the current line while the joined text still fits the box's
        // width; a single phrase wider than the box stays whole on its own line.
        if (!lines.isEmpty() && fm.horizontalAdvance(lines.back() + phrase) <= r.width())
            lines.back() += phrase;
        else
            lines.append(phrase);
    }
    auto *l = new QLabel(lines.join(u'\n'), m_dialog);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setGeometry(r);
    return l;
}
