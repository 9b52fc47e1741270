#include "platform/RadioTabStop.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

// Tab comes into a group of radio buttons on the chosen one, and the arrow keys choose as they move, so a
// choice can be made with the keyboard alone. With none chosen, Tab stops on the first.
TEST(RadioTabStop, TabComesInOnTheChosenButtonAndTheArrowsChoose)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    layout->addWidget(before);
    auto *group = new QButtonGroup(&window);
    QRadioButton *radios[3];
    for (int i = 0; i < 3; ++i) {
        radios[i] = new QRadioButton(QStringLiteral("r%1").arg(i), &window);
        layout->addWidget(radios[i]);
        group->addButton(radios[i], i);
    }
    tabOnCheckedRadio(group);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // None chosen: every button is a stop, and Tab goes to the first.
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), radios[0]);

    radios[1]->setChecked(true);
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), radios[1]);
    QTest::keyClick(radios[1], Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), radios[2]);
    EXPECT_TRUE(radios[2]->isChecked());
    QTest::keyClick(radios[2], Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), radios[2]);
}
