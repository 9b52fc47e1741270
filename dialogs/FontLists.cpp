/*
 * Builds the controls shared by the font dialogs and checks the size typed at OK. The face and
 * size lists are editable but never grow from typing, so callers read currentText. The
 * character-set list carries its numbers as item data.
 */
#include "dialogs/FontLists.h"

#include "platform/MessageBox.h"
#include "platform/NumberInput.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fontlists {

namespace {

// The sizes offered in the list, all within kMinPoints..kMaxPoints.
const int kSizes[] = { 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72 };

} // namespace

QComboBox *faceList(const QStringList &families, QWidget *parent)
{
    auto *list = new QComboBox(parent);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(families);
    return list;
}

QComboBox *sizeList(QWidget *parent)
{
    auto *list = new QComboBox(parent);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    for (int s : kSizes)
        list->addItem(QString::number(s));
    list->setValidator(new NumberValidator(kMinPoints, kMaxPoints, 1, list));
    // A size is typed whole: completing "7" to "72" from the list would choose a size nobody typed.
    list->setCompleter(nullptr);
    return list;
}

bool sizeTaken(QComboBox *list, QWidget *parent)
{
    const QString typed = list->currentText().trimmed();
    bool ok = false;
    const double points = typed.toDouble(&ok);
    // Examples: "" and "1638" pass, while "0.5", "1639" and "abc" fail.
    if (typed.isEmpty() || (ok && points >= kMinPoints && points <= kMaxPoints))
        return true;
    msgbox::show(
        QStringLiteral(u"サイズは %1 から %2 までの数値で指定してください。").arg(kMinPoints).arg(kMaxPoints),
        {}, msgbox::Buttons::Ok, msgbox::Icon::Warning, parent);
    // Returning focus and selecting the text lets the user retype at once.
    list->setFocus();
    if (QLineEdit *edit = list->lineEdit())
        edit->selectAll();
    return false;
}

QComboBox *charSetList(QWidget *parent)
{
    auto *list = new QComboBox(parent);
    // FontChoiceDialog finds and reads these numbers through findData and currentData.
    list->addItem(QStringLiteral(u"欧文"), 0);
    list->addItem(QStringLiteral(u"記号"), 2);
    list->addItem(QStringLiteral(u"日本語"), 128);
    return list;
}

Sample sample(QSize minimum, QWidget *parent)
{
    Sample s;
    s.label = new QLabel(QStringLiteral(u"Aaあぁアァ亜宇"), parent);
    s.label->setAlignment(Qt::AlignCenter);
    s.label->setMinimumSize(minimum);
    s.label->setFrameShape(QFrame::StyledPanel);
    s.box = new QGroupBox(QStringLiteral(u"サンプル"), parent);
    auto *layout = new QVBoxLayout(s.box);
    layout->addWidget(s.label);
    return s;
}

QDialogButtonBox *okCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral(u"キャンセル"));
    // The buttons call the dialog's virtual accept, so an override such as
    // FontChoiceDialog::accept can refuse OK.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QLabel *buddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace fontlists
