/*
 * Builds the fixed-size version box. Every rectangle is given in dialog units taken from its font,
 * so the layout scales with that font. The OK button accepts, and the other two buttons hand the
 * project's mail address and home page to the desktop.
 */
#include "mainwnd/CAboutDlg.h"

#include "mainwnd/HiyomiIcon.h"
#include "platform/DialogUnits.h"
#include "platform/ShellOpen.h"

#include <QLabel>
#include <QPushButton>

namespace {
enum { IDC_MAIL_TO_AUTHOR = 3151, IDC_HOME_PAGE = 3137 };
} // namespace

// The project has no address of a maker: these are the project's own, kept in one place.
const char *CAboutDlg::mailAddress()
{
    return "hiyomi@example.org";
}

const char *CAboutDlg::homePage()
{
    return "https://hiyomi.example.org/";
}

CAboutDlg::CAboutDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral(u"バージョン情報"));
    const DialogUnits du(font());
    // The box cannot be resized. Its size follows the font just as the controls do.
    setFixedSize(du.x(235), du.y(90));

    m_icon = new QLabel(this);
    // The icon is drawn at 32 by 32 pixels into a box measured in dialog units.
    m_icon->setPixmap(hiyomiIcon().pixmap(32, 32));
    m_icon->setGeometry(du.rect(11, 17, 21, 20));
    auto *name = new QLabel(QStringLiteral(u"ヒヨミ！ Ver 12.1.1"), this);
    name->setGeometry(du.rect(40, 12, 130, 8));
    auto *line2 = new QLabel(QStringLiteral(u"月めくりの卓上カレンダー（Linux 版）"), this);
    line2->setGeometry(du.rect(40, 28, 150, 8));

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setGeometry(du.rect(178, 7, 50, 14));
    // OK is the default button, so Enter accepts. The other two are not auto-default, so focusing
    // one of them does not take Enter away from OK.
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    m_mail = new QPushButton(QStringLiteral(u"作者へメール発信"), this);
    m_mail->setObjectName(QString::number(IDC_MAIL_TO_AUTHOR));
    m_mail->setAutoDefault(false);
    m_mail->setGeometry(du.rect(40, 66, 85, 14));
    connect(m_mail, &QPushButton::clicked, this, &CAboutDlg::OnMailToAuthor);

    m_homePage = new QPushButton(QStringLiteral(u"ホームページ"), this);
    m_homePage->setObjectName(QString::number(IDC_HOME_PAGE));
    m_homePage->setAutoDefault(false);
    m_homePage->setGeometry(du.rect(131, 66, 85, 14));
    connect(m_homePage, &QPushButton::clicked, this, &CAboutDlg::OnHomePage);
}

// Neither request reports a failure: without a mail program or a browser nothing happens.
void CAboutDlg::OnMailToAuthor()
{
    // The mailto prefix makes the desktop open its mail program with the address filled in. The
    // address is plain ASCII, so Latin-1 reads it unchanged.
    shellopen::open(QUrl(QStringLiteral("mailto:") + QString::fromLatin1(mailAddress())));
}

void CAboutDlg::OnHomePage()
{
    shellopen::open(QUrl(QString::fromLatin1(homePage())));
}
