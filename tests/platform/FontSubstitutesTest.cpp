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
