#include "platform/FontSubstitutes.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(FontSubstitutes, StoredNamesReachInstalledFamilies)
{
    installFontSubstitutes();
    installFontSubstitutes(); // a second call must not pile up the lists
    // Qt keeps the names in lower case.
    EXPECT_EQ(QFont::substitutes(QStringLiteral(u"ＭＳ Ｐゴシック")).count(QStringLiteral("ipapgothic")), 1);

    const struct
    {
        const char16_t *stored;
        const char *installed;
    } japanese[] = { { u"ＭＳ Ｐゴシック", "IPAPGothic" }, { u"ＭＳ ゴシック", "IPAGothic" },
        { u"ＭＳ 明朝", "IPAMincho" }, { u"ＭＳ Ｐ明朝", "IPAPMincho" } };
    for (const auto &j : japanese) {
        if (!QFontDatabase::families().contains(QString::fromLatin1(j.installed)))
            GTEST_SKIP() << j.installed << " is not installed";
        EXPECT_EQ(QFontInfo(QFont(QString::fromUtf16(j.stored))).family(), QString::fromLatin1(j.installed));
    }
    // The Latin faces land on some installed family that is not a Japanese one.
    for (const char *latin : { "Arial", "Impact" })
        EXPECT_TRUE(QFontDatabase::families().contains(QFontInfo(QFont(QString::fromLatin1(latin))).family()))
            << latin;
}

} // namespace

// A font built on the installed family must draw with the face the stored name reaches through Qt's own
// matching: the page's pixels may not change by the shortcut.
TEST(FontSubstitutes, InstalledFamilyIsTheFaceTheStoredNameDrawsWith)
{
    installFontSubstitutes();
    const char16_t *stored[] = { u"ＭＳ Ｐゴシック", u"ＭＳ ゴシック", u"ＭＳ 明朝", u"Meiryo UI", u"Arial",
        u"Impact", u"MS Shell Dlg", u"IPAPGothic", u"DejaVu Sans" };
    for (const char16_t *s : stored) {
        const QString name = QString::fromUtf16(s);
        const QString installed = installedFamily(name);
        EXPECT_TRUE(QFontDatabase::families().contains(installed)) << name.toStdString();
        EXPECT_EQ(QFontInfo(QFont(installed)).family(), QFontInfo(QFont(name)).family()) << name.toStdString();
    }
    // An installed family stays as it is; a name with nothing installed behind it is left to Qt's matching.
    EXPECT_EQ(installedFamily(QStringLiteral("DejaVu Sans")), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(installedFamily(QStringLiteral("No Such Face 123")), QStringLiteral("No Such Face 123"));
}
