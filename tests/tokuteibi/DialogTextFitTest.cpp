// Both specific-day dialogs at the default fonts: every caption, every item of a drop-down list and every
// text of a list fits the room its control gives it, no control lies over another, and a control placed in a
// group box stays inside its frame.
#include "records/DataFileGuard.h"
#include "platform/ProfileFile.h"
#include "records/Words.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"
#include "tokuteibi/CDlgTekiyoJogai.h"
#include "tokuteibi/CDlgTokuteibi.h"
#include "tokuteibi/TokuteibiSection.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTextLayout>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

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
            if (!l->wordWrap()) {
                const QStringList lines = l->text().split(QLatin1Char('\n'));
                for (const QString &line : lines)
                    fits(line, l->contentsRect().width());
                if (lines.size() * fm.lineSpacing() > l->contentsRect().height())
                    out << name(w, l->text())
                            + QStringLiteral(" needs %1 px of height, has %2")
                                  .arg(lines.size() * fm.lineSpacing())
                                  .arg(l->contentsRect().height());
            } else if (l->heightForWidth(l->contentsRect().width()) > l->contentsRect().height())
                out << name(w, l->text())
                        + QStringLiteral(" needs %1 px of height, has %2")
                              .arg(l->heightForWidth(l->contentsRect().width()))
                              .arg(l->contentsRect().height());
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
        } else if (auto *t = qobject_cast<QTreeWidget *>(w)) {
            // The item view draws a text one focus-frame margin and a pixel in from each side of its cell.
            const int margins = 2 * (t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1);
            for (int c = 0; c < t->columnCount(); ++c) {
                // The article column cuts its texts, which can be of any length.
                if (t->headerItem()->text(c) == QStringLiteral(u"記　　事"))
                    continue;
                for (int i = 0; i < t->topLevelItemCount(); ++i)
                    fits(t->topLevelItem(i)->text(c), t->columnWidth(c) - margins);
            }
        }
        if (!qobject_cast<QGroupBox *>(w)) {
            if (!dialog->rect().contains(w->geometry()))
                out << name(w, w->property("text").toString()) + QStringLiteral(" leaves the dialog");
            placed.push_back(w);
        }
    }
    // A control that starts inside a group box's frame ends inside it.
    for (QWidget *g : controls) {
        auto *group = qobject_cast<QGroupBox *>(g);
        if (!group || group->isHidden())
            continue;
        QStyleOptionGroupBox opt;
        opt.initFrom(group);
        opt.text = group->title();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect inside = group->style()
                                 ->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxContents, group)
                                 .translated(group->pos());
        for (QWidget *w : placed)
            if (inside.contains(w->geometry().topLeft()) && !inside.contains(w->geometry()))
                out << name(w, w->property("text").toString())
                        + QStringLiteral(" runs %1 px past %2")
                              .arg(std::max(w->geometry().right() - inside.right(),
                                  w->geometry().bottom() - inside.bottom()))
                              .arg(name(group, group->title()));
    }
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j)
            if (placed[i]->geometry().intersects(placed[j]->geometry()))
                out << name(placed[i], placed[i]->property("text").toString()) + QStringLiteral(" overlaps ")
                        + name(placed[j], placed[j]->property("text").toString());
    return out;
}

// A dialog as a user opens it: the specific-day dialog with the days of its section listed, or the period
// dialog for one day.
struct DialogCase
{
    const char *name;
    std::vector<const char *> days; // values of the specific-day section
    bool periodDialog = false;
};

std::unique_ptr<QDialog> openDialog(const DialogCase &c, TempDir &dir, RecordTable &mirror)
{
    if (c.periodDialog) {
        auto dlg = std::make_unique<CDlgTekiyoJogai>();
        dlg->m_appFolder = dir.path();
        dlg->m_FilePath = dir.modelPath("Hiyomi.CSV");
        dlg->m_targetLabel = sjisRaw("毎年 毎月 15日");
        dlg->m_monthIndex = -1;
        dlg->m_dayIndex = 14;
        dlg->show();
        return dlg;
    }
    datafileguard::clearAll();
    dir.writeText("Hiyomi.CSV", "年,月,日,プレーン記事,画像パス\n");
    auto dlg = std::make_unique<CDlgTokuteibi>();
    dlg->m_appFolder = dir.path();
    dlg->m_FilePath = dir.modelPath("Hiyomi.CSV");
    dlg->m_recordsMirror = &mirror;
    ProfileFile ini = dlg->m_model.settings();
    int key = 0;
    for (const char *day : c.days)
        ini.writeString(tokuteibi::sectionName(dlg->m_FilePath), tokuteibi::keyName(key++), sjisRaw(day));
    tokuteibi::readSection(ini, dlg->m_FilePath, dlg->m_tokuteibiTable, dlg->m_jogaiTable);
    dlg->show();
    // The lists take their widths once their items are in.
    QCoreApplication::processEvents();
    return dlg;
}

} // namespace

TEST(DialogTextFit, EveryTextIsWhole)
{
    const DialogCase cases[] = {
        { "specific-day dialog, nothing registered", {} },
        // Periods up to the last year once lost their end ("2026/01/01-2118/…") in both lists.
        { "specific-day dialog, the widest texts of its lists",
            { "毎年/05/03/#20260101-21181231", "毎年/毎月/32d/255#20130101-21181231;20260503",
                "毎年/毎月/01u/", "毎年/第２/03/#20260101-21181231", "毎年/毎週/06/16711680#20130101-21181231" } },
        { "period dialog", {}, true },
    };
    for (const DialogCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        MessageRecorder boxes;
        RecordTable mirror;
        const std::unique_ptr<QDialog> dlg = openDialog(c, dir, mirror);
        EXPECT_EQ(faults(dlg.get()).join(QLatin1Char('\n')).toStdString(), "");
        dlg->hide();
    }
}

// The lines a label shows: its own lines, each wrapped at the label's width where the label wraps.
QStringList shownLines(const QLabel &l)
{
    QStringList out;
    for (const QString &line : l.text().split(QLatin1Char('\n'))) {
        if (!l.wordWrap()) {
            out << line;
            continue;
        }
        QTextLayout layout(line, l.font());
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrap);
        layout.beginLayout();
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
            row.setLineWidth(l.contentsRect().width());
            out << line.mid(row.textStart(), row.textLength());
        }
        layout.endLayout();
    }
    return out;
}

// The hint under the exclusion list is wider than its group box at our fonts: it goes onto two lines, broken
// between its phrases, never inside a word (it broke as 「…入れ替わり」「ます」).
TEST(DialogTextFit, TheListHintBreaksBetweenItsPhrases)
{
    TempDir dir;
    MessageRecorder boxes;
    RecordTable mirror;
    const std::unique_ptr<QDialog> dlg = openDialog({ "period dialog", {}, true }, dir, mirror);
    const QString hint = QStringLiteral(u"「年」をクリックすると昇順・降順が入れ替わります");
    const QLabel *label = nullptr;
    for (const QLabel *l : dlg->findChildren<QLabel *>())
        if (QString(l->text()).remove(QLatin1Char('\n')) == hint)
            label = l;
    ASSERT_NE(label, nullptr);
    const QStringList lines = shownLines(*label);
    EXPECT_EQ(lines.join(QString()), hint);
    // Where a line may end: after 「年」を, クリックすると and 昇順・降順が.
    const QList<int> phraseEnds { 4, 11, 17, int(hint.size()) };
    int end = 0;
    for (const QString &line : lines) {
        end += int(line.size());
        EXPECT_TRUE(phraseEnds.contains(end)) << lines.join(QLatin1Char('|')).toStdString();
    }
    dlg->hide();
}
