#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The version box: the program's name and version, and two buttons that hand the project's mail address
// and home page to the desktop. OK and Esc close it.
class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget *parent = nullptr);

    static const char *mailAddress();
    static const char *homePage();

    QLabel *iconLabel() const { return m_icon; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *mailButton() const { return m_mail; }
    QPushButton *homePageButton() const { return m_homePage; }

    void OnMailToAuthor();
    void OnHomePage();

private:
    QLabel *m_icon = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_mail = nullptr;
    QPushButton *m_homePage = nullptr;
};
