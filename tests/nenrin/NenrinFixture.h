#pragma once

#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "tests/common/TempDir.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A program folder of its own with its settings file, and a private runtime folder so that the lock and
// the window link never meet a calendar that really runs.
class NenrinFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        programinfo::overrideProgramFolder(m_dir.path());
    }
    void TearDown() override
    {
        programinfo::overrideProgramFolder({});
        qputenv("XDG_RUNTIME_DIR", m_previousRuntime);
    }

    ProfileFile ini() const { return ProfileFile(m_dir.file(QStringLiteral("Hiyomi.INI"))); }
    std::string value(const char *section, const char *key) const
    {
        return ini().readString(section, key, "-");
    }

    TempDir m_dir;
    QTemporaryDir m_runtime;
    QByteArray m_previousRuntime;
};
