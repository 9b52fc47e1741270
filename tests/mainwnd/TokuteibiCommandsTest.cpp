#include "tests/mainwnd/MainWindowFixture.h"

#include "platform/Cp932.h"
#include "platform/ProfileFile.h"
#include "records/Words.h"
#include "tokuteibi/CDlgTokuteibi.h"

#include <QTimer>

namespace {

std::string everyYear(const char *day, const char *text)
{
    return std::string(words::kEveryYear) + ",04," + day + "," + sjisRaw(text) + "\r\n";
}

} // namespace

// The specific-day dialog writes the whole section back from what it holds. It opens on the section as the
// settings file holds it then, not as the window read it at its start: an older copy of the files put back
// meanwhile brings a day back, which a registration keeps and the page then shows.
TEST_F(MainWindowTest, TheSpecificDayDialogOpensOnTheSectionAsTheSettingsFileHoldsIt)
{
    const std::string section = "[Tokuteibi@" + dir.file("Hiyomi.CSV").toStdString() + "]\n";
    writeIni(section + "00=毎年/04/10/\n");
    dir.writeBytes("Hiyomi.CSV", plainFile(everyYear("10", "記念日")));
    open();
    writeIni(section + "00=毎年/04/10/\n01=毎年/04/20/\n");
    dir.writeBytes("Hiyomi.CSV", plainFile(everyYear("10", "記念日") + everyYear("20", "昔の日")));

    int held = -1;
    TokuteibiRegistry::Outcome registered = TokuteibiRegistry::Outcome::WriteFailed;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<CDlgTokuteibi *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        held = d->m_model.m_entryCount;
        RegisterValues v;
        v.plain = sjisRaw("新しい日");
        registered = d->m_model.registerDate(DateSelection { 0, 3, 24 }, v);
        d->reject();
    });
    dlg->OnTokuteibi();

    EXPECT_EQ(held, 2);
    EXPECT_EQ(registered, TokuteibiRegistry::Outcome::Added);
    const ProfileFile ini(dir.file("Hiyomi.INI"));
    QStringList values;
    for (const char *key : { "00", "01", "02" })
        values << cp932::decode(ini.readString("Tokuteibi@" + dir.file("Hiyomi.CSV").toStdString(), key));
    EXPECT_EQ(values,
        QStringList({ QStringLiteral(u"毎年/04/10/"), QStringLiteral(u"毎年/04/20/"),
            QStringLiteral(u"毎年/04/25/") }));
    EXPECT_TRUE(dayCell(20)->toPlainText().startsWith(QStringLiteral(u"昔の日")))
        << dayCell(20)->toPlainText().toStdString();
}
