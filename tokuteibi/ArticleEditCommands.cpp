// The edit menu of the specific-day dialog's article fields.
#include "tokuteibi/CDlgTokuteibi.h"

#include "dialogs/CDlgFontRichEdit.h"
#include "platform/ArticleSizes.h"
#include "platform/Cp932.h"

#include <QMenu>
#include <QTextEdit>

QTextEdit *CDlgTokuteibi::editTarget() const
{
    // Field 1 is the date article and 2 the weekday article. Any other value leaves no target, and
    // the edit commands then do nothing.
    return m_editTarget == 1 ? m_dateArticle : m_editTarget == 2 ? m_weekdayArticle : nullptr;
}

QMenu *CDlgTokuteibi::buildEditMenu()
{
    auto *menu = new QMenu(this);
    // Each action carries its command id as its data, which is the same id that OnEditCommand
    // switches on.
    auto add = [menu](const QString &t, int id) { menu->addAction(t)->setData(id); };
    add(QStringLiteral(u"元に戻す(&U)"), ID_EDIT_UNDO);
    menu->addSeparator();
    add(QStringLiteral(u"切り取り(&T)"), ID_EDIT_CUT);
    add(QStringLiteral(u"コピー(&C)"), ID_EDIT_COPY);
    add(QStringLiteral(u"貼り付け(&P)"), ID_EDIT_PASTE);
    menu->addSeparator();
    add(QStringLiteral(u"すべて選択(&A)"), ID_EDIT_SELECT_ALL);
    // The decoration entries are offered only in rich mode, which decorate also requires.
    if (m_RichMode) {
        menu->addSeparator();
        add(QStringLiteral(u"すべての文字を装飾(&E)"), ID_EDIT_DECORATE_ALL);
        add(QStringLiteral(u"選択した文字を装飾(&F)"), ID_EDIT_DECORATE_SELECTION);
    }
    return menu;
}

void CDlgTokuteibi::OnEditCommand(int id)
{
    QTextEdit *field = editTarget();
    if (!field)
        return;
    switch (id) {
    case ID_EDIT_UNDO:
        field->undo();
        break;
    case ID_EDIT_CUT:
        field->cut();
        break;
    case ID_EDIT_COPY:
        field->copy();
        break;
    case ID_EDIT_PASTE:
        field->paste();
        break;
    case ID_EDIT_SELECT_ALL:
        field->selectAll();
        break;
    case ID_EDIT_DECORATE_ALL:
        // Selecting everything first makes the decoration below cover the whole field.
        field->selectAll();
        decorate(true);
        break;
    case ID_EDIT_DECORATE_SELECTION:
        decorate(false);
        break;
    default:
        break;
    }
}

void CDlgTokuteibi::decorate(bool)
{
    QTextEdit *field = editTarget();
    if (!field || !m_RichMode)
        return;
    QTextCursor cursor = field->textCursor();
    // The format of the selection's first character.
    QTextCursor probe(field->document());
    probe.setPosition(cursor.selectionStart());
    // A cursor's char format is that of the character before its position. With a selection, the
    // probe steps one forward onto the first selected character; with none, it reads the character
    // before the caret.
    if (cursor.hasSelection())
        probe.movePosition(QTextCursor::NextCharacter);
    const QTextCharFormat current = probe.charFormat();
    DecorateSelection(cursor, current, cp932::decode(m_KijiFont), articlesizes::cellPointSize(m_KijiFontSize),
        m_KijiCharSet, m_kijiColour, this);
    // The selection is dropped and the caret moved to the end of the text, so the decorated text
    // is not left selected.
    cursor.clearSelection();
    cursor.movePosition(QTextCursor::End);
    field->setTextCursor(cursor);
}
