#pragma once

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// The month jump: a small captionless dialog over the top right of the main window, where the user picks
// an era, a year and a month, or goes back to this month (the cancel button).
class CDlgTsukiJump : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgTsukiJump(QWidget *parent = nullptr);

    // Set by the caller before the run, read after an OK.
    int m_month = 0; // 0 = January
    int m_year = 0; // in the era's numbering
    int m_era = 0; // monthrange::Era: 0 western, 1 Reiwa, 2 Heisei
    int m_prevEra = 0; // the era m_year is expressed in

    // Places the dialog over owner's client area, fills the controls and runs it.
    int DoModal(QWidget *owner);
    // Everything DoModal does before the modal loop (tests open the dialog themselves after it).
    void OnInitDialog(QWidget *owner);

    // The controls, for the tests.
    QRadioButton *westernRadio() const { return m_radios[0]; }
    QRadioButton *reiwaRadio() const { return m_radios[1]; }
    QRadioButton *heiseiRadio() const { return m_radios[2]; }
    QLineEdit *yearEdit() const { return m_yearEdit; }
    QComboBox *monthList() const { return m_monthList; }
    QPushButton *jumpButton() const { return m_jump; }
    QPushButton *backButton() const { return m_back; }
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

    void OnOK();
    void onEraClicked(int era);
    void stepYear(int delta);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setRange(int era);
    void setPosition(int year);
    void controlsToMembers();

    QRadioButton *m_radios[3];
    QButtonGroup *m_group;
    QLineEdit *m_yearEdit;
    QToolButton *m_down;
    QToolButton *m_up;
    QComboBox *m_monthList;
    QPushButton *m_jump;
    QPushButton *m_back;
    int m_rangeMin = 1989;
    int m_rangeMax = 2117;
};
