#pragma once

#include "platform/ProfileFile.h"
#include "records/DataFileGuard.h"
#include "records/DataFileLoader.h"
#include "records/OutsideChanges.h"
#include "records/RecordTable.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"

#include <QString>
#include <gtest/gtest.h>

#include <string>

// A program folder with its settings file, the two tables a load fills, and every message box recorded:
// what the data file loaders run against. The guard's memory of loads that stopped early starts and ends
// clear.
class DataFileFixture : public ::testing::Test
{
protected:
    void SetUp() override { datafileguard::clearAll(); }
    void TearDown() override { datafileguard::clearAll(); }

    LoadResult loadPlain(const QString &name)
    {
        filePath = dir.modelPath(name);
        return LoadPlainDataFile(records, mirror, count, LoadContext { filePath, dir.path(), settings });
    }
    LoadResult loadRich(const QString &name, RichColourState colours)
    {
        filePath = dir.modelPath(name);
        return LoadRichDataFile(
            records, mirror, count, LoadContext { filePath, dir.path(), settings }, colours);
    }

    TempDir dir;
    ProfileFile settings { dir.file("Hiyomi.INI") };
    MessageRecorder boxes;
    RecordTable records;
    RecordTable mirror;
    int count = -1;
    std::string filePath;
};

// The same, and nothing remembered of any data file's last look: each test starts as a first start does.
class FreshLookFixture : public DataFileFixture
{
protected:
    void SetUp() override
    {
        DataFileFixture::SetUp();
        outsidechanges::clearAll();
    }
    void TearDown() override
    {
        outsidechanges::clearAll();
        DataFileFixture::TearDown();
    }
};
