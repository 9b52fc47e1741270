// The help pages speak of the program with the names its own menus and windows show.
#include "mainwnd/MainMenus.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

QString helpPage(const char *name)
{
    QFile f(QStringLiteral(HIYOMI_FIXTURES "/../../res/help/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

// Every key the menu shows beside a command is listed in the main help page under the menu's own label.
TEST(HelpPages, TheKeyTableNamesEachCommandAsTheMenuDoes)
{
    const QString page = helpPage("Hiyomi.htm");
    ASSERT_FALSE(page.isEmpty());
    std::map<QString, QString> rows; // key -> what the page says it does
    const QRegularExpression row(QStringLiteral("<tr><td>([^<]*)</td><td>([^<]*)</td></tr>"));
    for (auto it = row.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        for (const QString &key : m.captured(1).split(QStringLiteral(u"、")))
            rows[key.trimmed()] = m.captured(2);
    }
    int checked = 0;
    for (const mainmenus::MenuItem &item : mainmenus::contextMenu(false, std::array<std::string, 10> {})) {
        const qsizetype tab = item.text.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        const QString label = item.text.left(tab).trimmed();
        const QString key = item.text.mid(tab + 1).trimmed();
        ASSERT_TRUE(rows.count(key)) << key.toStdString();
        EXPECT_TRUE(rows[key].startsWith(label)) << key.toStdString() << ": " << rows[key].toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

TEST(HelpPages, PagesSayWhatTheProgramDoes)
{
    struct Case
    {
        const char *page;
        QString says;
        QString saysNot;
    };
    const Case cases[] = {
        // The annual calendar is "devidid" in the menu, its window and its messages.
        { "Hiyomi.htm", QStringLiteral(u"devidid表示"), QStringLiteral(u"年輪") },
        { "Tokuteibi.htm", QStringLiteral(u"devidid"), QStringLiteral("Nenrin") },
        { "Style.htm", QStringLiteral(u"年間カレンダー devidid"), QStringLiteral("Nenrin") },
        // A conversion keeps the previous file under its name with ".rsv" added.
        { "Style.htm", QStringLiteral("Hiyomi.CSV.rsv"), QStringLiteral(u"元のファイルはそのまま残ります") },
        // A UTF-8 data file is converted with consent, its original kept; another program's change is taken
        // in before a save.
        { "Hiyomi.htm", QStringLiteral(u"「ファイル名.utf8」"), QStringLiteral(u"フォルダー") },
        { "Hiyomi.htm", QStringLiteral(u"ほかのプログラムが変えた記事を取り込んで"),
            QStringLiteral(u"プリンター") },
        { "Style.htm", QStringLiteral(u"同じフォルダに"), QStringLiteral(u"フォルダー") },
    };
    for (const Case &c : cases) {
        const QString page = helpPage(c.page);
        ASSERT_FALSE(page.isEmpty()) << c.page;
        EXPECT_TRUE(page.contains(c.says)) << c.page << ": " << c.says.toStdString();
        EXPECT_FALSE(page.contains(c.saysNot)) << c.page << ": " << c.saysNot.toStdString();
    }
}

// Where a page names a command with its key, 「label」（Ctrl+K）, the label is the menu's own for that key.
TEST(HelpPages, ACommandNamedWithItsKeyIsNamedAsTheMenuDoes)
{
    std::map<QString, QString> labels; // key -> the menu's label
    for (const mainmenus::MenuItem &item : mainmenus::contextMenu(false, std::array<std::string, 10> {})) {
        const qsizetype tab = item.text.indexOf(QLatin1Char('\t'));
        if (tab >= 0)
            labels[item.text.mid(tab + 1).trimmed()] = item.text.left(tab).trimmed();
    }
    const QRegularExpression named(QStringLiteral(u"「([^」]*)」（(Ctrl\\+[A-Z])）"));
    int checked = 0;
    for (const char *name :
        { "Hiyomi.htm", "Ichiran.htm", "Style.htm", "Tokuteibi.htm", "Tekiyokikan.htm", "DailyAlbum.htm" }) {
        const QString page = helpPage(name);
        ASSERT_FALSE(page.isEmpty()) << name;
        for (auto it = named.globalMatch(page); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            ASSERT_TRUE(labels.count(m.captured(2))) << name << ": " << m.captured(2).toStdString();
            EXPECT_EQ(m.captured(1), labels[m.captured(2)]) << name;
            ++checked;
        }
    }
    EXPECT_GE(checked, 4);
}
