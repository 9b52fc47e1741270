#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Gives each test a private runtime folder (locks and sockets live there), so a real running program is
// never touched.
class PrivateRuntimeDir : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_previous); }

    QTemporaryDir m_runtime;
    QByteArray m_previous;
};
