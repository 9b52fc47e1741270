/*
 * Sets every button's focus policy from the group's checked one at once and again on each toggle,
 * for as long as the group lives.
 */
#include "platform/RadioTabStop.h"

#include <QAbstractButton>
#include <QButtonGroup>

void tabOnCheckedRadio(QButtonGroup *group)
{
    const auto follow = [group] {
        QAbstractButton *chosen = group->checkedButton();
        for (QAbstractButton *b : group->buttons())
            b->setFocusPolicy(!chosen || b == chosen ? Qt::StrongFocus : Qt::ClickFocus);
    };
    follow();
    QObject::connect(group, &QButtonGroup::buttonToggled, group, follow);
}
