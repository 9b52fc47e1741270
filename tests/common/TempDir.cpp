/*
 * Implements the test folder helpers: paths come from the QTemporaryDir made with the object,
 * UTF-8 text becomes CP932 bytes through cp932::encode, and sjis adds CR LF line ends on top of
 * sjisRaw.
 */
#include "tests/common/TempDir.h"

#include "platform/Cp932.h"

#include <QFile>
#include <stdexcept>

TempDir::TempDir()
{
    // A folder that could not be made throws at once, so no test goes on with a bad path.
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString TempDir::file(const QString &name) const
{
    return m_dir.filePath(name);
}

std::string TempDir::modelPath(const QString &name) const
{
    return cp932::encode(file(name));
}

void TempDir::writeBytes(const QString &name, std::string_view bytes) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write test file");
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void TempDir::writeText(const QString &name, std::string_view utf8) const
{
    writeBytes(name, sjis(utf8));
}

std::string TempDir::readBytes(const QString &name) const
{
    QFile f(file(name));
    // A missing or unreadable file reads as empty, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return std::string(all.constData(), static_cast<std::size_t>(all.size()));
}

std::string sjisRaw(std::string_view utf8)
{
    return cp932::encode(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string sjis(std::string_view utf8)
{
    std::string out;
    // Line feeds are replaced after encoding; CP932 trail bytes start at 0x40, so every 0x0A byte
    // here is a real line feed.
    for (char c : sjisRaw(utf8)) {
        if (c == '\n')
            out += "\r\n";
        else
            out.push_back(c);
    }
    return out;
}
