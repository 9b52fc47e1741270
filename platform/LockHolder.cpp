#include "platform/LockHolder.h"

#include <QFile>
#include <QStringList>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace lockholder {
namespace {

// A process names itself in at most 15 bytes; a longer text is not a name from /proc.
constexpr qsizetype kMaxNameBytes = 64;

QString hexByte(uint byte)
{
    return QStringLiteral("\\x") + QString::number(byte, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

bool invisible(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Format: // U+200B..U+200F, U+202A..U+202E, U+2066..U+2069, U+FEFF, ...
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return true;
    default:
        return false;
    }
}

} // namespace

QString visibleName(const QByteArray &raw)
{
    const QByteArray bytes = raw.left(kMaxNameBytes);
    const QString decoded = QString::fromUtf8(bytes);
    QString out;
    if (decoded.toUtf8() != bytes) {
        // Not UTF-8: every byte outside printable ASCII is written out.
        for (const char ch : bytes) {
            const auto b = static_cast<uchar>(ch);
            if (b == '\\')
                out += QStringLiteral("\\\\");
            else if (b >= 0x20 && b < 0x7F)
                out += QLatin1Char(ch);
            else
                out += hexByte(b);
        }
        return out;
    }
    for (const char32_t c : decoded.toUcs4()) {
        if (c == U'\\')
            out += QStringLiteral("\\\\");
        else if (c == U'\n')
            out += QStringLiteral("\\n");
        else if (c == U'\r')
            out += QStringLiteral("\\r");
        else if (c == U'\t')
            out += QStringLiteral("\\t");
        else if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            out += hexByte(uint(c));
        else if (invisible(c)) // bracketed, so letters after it do not read as more hex digits
            out += QStringLiteral("<U+%1>").arg(
                QString::number(uint(c), 16).rightJustified(4, QLatin1Char('0')).toUpper());
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

std::optional<Holder> find(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    // The table writes the file as major:minor:inode, the device numbers in hexadecimal.
    const QString file = QStringLiteral("%1:%2:%3")
                             .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(static_cast<qulonglong>(st.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return std::nullopt;
    // /proc files report no size: read to the end, whatever size() says.
    const QList<QByteArray> lines = locks.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" after its number.
        const QStringList f = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
        if (f.size() < 6 || f.value(1) == QStringLiteral("->"))
            continue;
        if (f[5].compare(file, Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const qlonglong pid = f[4].toLongLong(&ok);
        // An open-file-description lock has no process (-1); a holder outside our view shows as 0.
        if (!ok || pid <= 0)
            continue;
        Holder holder { pid, {} };
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly)) {
            QByteArray name = comm.readAll();
            // The table ends the name with a line break of its own.
            if (name.endsWith('\n'))
                name.chop(1);
            holder.name = visibleName(name);
        }
        return holder;
    }
    return std::nullopt;
}

} // namespace lockholder
