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
// The sizes in points a size list takes.
inline constexpr int kMinPoints = 1;
inline constexpr int kMaxPoints = 1638;
// True when the size list holds a size OK may take, or nothing (the size then stays). Otherwise says so in a
// box over parent and puts the caret back into the list: the validator lets a size beyond the range stand
// while it is being typed.
bool sizeTaken(QComboBox *list, QWidget *parent);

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
