#pragma once

#include <QSize>
#include <QStringList>

class QComboBox;
class QDialog;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QWidget;

// The controls both font dialogs build alike: the face, size and character-set lists, the sample and the
// OK/Cancel buttons.
namespace fontlists {

// An editable list of the given faces; typing a name adds nothing to the list.
QComboBox *faceList(const QStringList &families, QWidget *parent);

// An editable list of the usual point sizes that takes any size from 1 to 1638 with one decimal.
QComboBox *sizeList(QWidget *parent);

// 欧文 (0), 記号 (2) and 日本語 (128), the character set as item data.
QComboBox *charSetList(QWidget *parent);

// The sample text in its "サンプル" frame.
struct Sample
{
    QLabel *label = nullptr;
    QGroupBox *box = nullptr;
};
Sample sample(QSize minimum, QWidget *parent);

// OK and キャンセル, wired to the dialog's accept and reject.
QDialogButtonBox *okCancel(QDialog *dialog);

// A label that moves the focus to its buddy by its mnemonic.
QLabel *buddyLabel(const QString &text, QWidget *buddy, QWidget *parent);

} // namespace fontlists
