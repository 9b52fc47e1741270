// Both specific-day dialogs at the default fonts: every caption and every item of a drop-down list fits the
// room its control gives it, and no control lies over another.
#include "records/DataFileGuard.h"
#include "records/Words.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"
#include "tokuteibi/CDlgTekiyoJogai.h"
#include "tokuteibi/CDlgTokuteibi.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <gtest/gtest.h>

namespace {

// A caption as it is drawn: a mnemonic's ampersand takes no room.
QString shown(QString text)
{
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

QString name(const QWidget *w, const QString &text)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), text);
}

// The controls whose text does not fit, and the pairs of controls that overlap or leave the dialog.
QStringList faults(QWidget *dialog)
{
    QStringList out;
    const QList<QWidget *> controls = dialog->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    std::vector<QWidget *> placed;
    for (QWidget *w : controls) {
        if (w->isHidden() || w->isWindow())
            continue;
        const QFontMetrics fm = w->fontMetrics();
        const auto fits = [&](const QString &text, int room) {
            const int need = fm.horizontalAdvance(shown(text));
            if (need > room)
                out << name(w, text) + QStringLiteral(" needs %1 px, has %2").arg(need).arg(room);
        };
        if (auto *l = qobject_cast<QLabel *>(w)) {
            fits(l->text(), l->contentsRect().width());
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            opt.editable = c->isEditable();
            opt.frame = c->hasFrame();
            const QRect field
                = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
            // The style draws the current item one pixel in from each side of the field.
            for (int i = 0; i < c->count(); ++i)
                fits(c->itemText(i), field.width() - 2);
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            QStyleOptionFrame opt;
            opt.initFrom(e);
            opt.lineWidth
                = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
            const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
            // The field keeps a margin of two pixels on each side of its text.
            fits(e->text(), contents.width() - e->textMargins().left() - e->textMargins().right() - 4);
        } else if (auto *p = qobject_cast<QPushButton *>(w)) {
            QStyleOptionButton opt;
            opt.initFrom(p);
            opt.text = p->text();
            opt.features = p->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
            fits(p->text(), p->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, p).width());
        } else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
            auto *b = static_cast<QAbstractButton *>(w);
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            const QRect contents = b->style()->subElementRect(
                qobject_cast<QCheckBox *>(b) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                &opt, b);
            fits(b->text(), contents.width());
        }
        if (!qobject_cast<QGroupBox *>(w)) {
            if (!dialog->rect().contains(w->geometry()))
                out << name(w, w->property("text").toString()) + QStringLiteral(" leaves the dialog");
            placed.push_back(w);
        }
    }
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j)
            if (placed[i]->geometry().intersects(placed[j]->geometry()))
                out << name(placed[i], placed[i]->property("text").toString()) + QStringLiteral(" overlaps ")
                        + name(placed[j], placed[j]->property("text").toString());
    return out;
}

} // namespace

TEST(DialogTextFit, SpecificDayDialogShowsEveryTextWhole)
{
    datafileguard::clearAll();
    TempDir dir;
    dir.writeText("Hiyomi.CSV", "年,月,日,プレーン記事,画像パス\n");
    MessageRecorder boxes;
    RecordTable mirror;
    CDlgTokuteibi dlg;
    dlg.m_appFolder = dir.path();
    dlg.m_FilePath = dir.modelPath("Hiyomi.CSV");
    dlg.m_recordsMirror = &mirror;
    dlg.show();
    EXPECT_EQ(faults(&dlg).join(QLatin1Char('\n')).toStdString(), "");
    dlg.hide();
}

TEST(DialogTextFit, PeriodDialogShowsEveryTextWhole)
{
    TempDir dir;
    CDlgTekiyoJogai dlg;
    dlg.m_appFolder = dir.path();
    dlg.m_FilePath = dir.modelPath("Hiyomi.CSV");
    dlg.m_targetLabel = sjisRaw("毎年 毎月 15日");
    dlg.m_monthIndex = -1;
    dlg.m_dayIndex = 14;
    dlg.show();
    EXPECT_EQ(faults(&dlg).join(QLatin1Char('\n')).toStdString(), "");
    dlg.hide();
}
