#pragma once

#include <QString>
#include <QTemporaryDir>
#include <string>
#include <string_view>

// A temporary folder for file tests, with helpers that write and read files as the programs do: CP932
// bytes, lines joined by CR LF.
class TempDir
{
public:
    TempDir();

    QString path() const { return m_dir.path(); }
    // Absolute path of a file in the folder.
    QString file(const QString &name) const;
    // The same path as the model holds it (CP932 bytes).
    std::string modelPath(const QString &name) const;

    // Writes bytes as given.
    void writeBytes(const QString &name, std::string_view bytes) const;
    // Writes UTF-8 source text converted to CP932, each "\n" turned into CR LF.
    void writeText(const QString &name, std::string_view utf8) const;
    std::string readBytes(const QString &name) const;

private:
    QTemporaryDir m_dir;
};

// UTF-8 source text to CP932 bytes, "\n" to CR LF.
std::string sjis(std::string_view utf8);
// UTF-8 source text to CP932 bytes, line breaks untouched.
std::string sjisRaw(std::string_view utf8);
