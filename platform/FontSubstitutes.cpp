#include "platform/FontSubstitutes.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace {

struct Substitute
{
    const char16_t *name;
    const char16_t *families; // best first, separated by '|'
};

// Proportional Japanese faces go to the proportional IPA faces, fixed-pitch ones to the fixed ones. Where
// the metric twins of the Latin faces are missing, a condensed face keeps digits about as narrow.
constexpr Substitute kSubstitutes[] = {
    { u"ＭＳ Ｐゴシック", u"IPAPGothic|IPAGothic|Noto Sans CJK JP" },
    { u"MS PGothic", u"IPAPGothic|IPAGothic|Noto Sans CJK JP" },
    { u"ＭＳ ゴシック", u"IPAGothic|IPAPGothic|Noto Sans Mono CJK JP" },
    { u"MS Gothic", u"IPAGothic|IPAPGothic|Noto Sans Mono CJK JP" },
    { u"ＭＳ Ｐ明朝", u"IPAPMincho|IPAMincho|Noto Serif CJK JP" },
    { u"MS PMincho", u"IPAPMincho|IPAMincho|Noto Serif CJK JP" },
    { u"ＭＳ 明朝", u"IPAMincho|IPAPMincho|Noto Serif CJK JP" },
    { u"MS Mincho", u"IPAMincho|IPAPMincho|Noto Serif CJK JP" },
    { u"MS UI Gothic", u"IPAPGothic|IPAGothic" },
    { u"メイリオ", u"IPAPGothic|IPAGothic|Noto Sans CJK JP" },
    { u"Meiryo", u"IPAPGothic|IPAGothic|Noto Sans CJK JP" },
    { u"Meiryo UI", u"IPAPGothic|IPAGothic|Noto Sans CJK JP" },
    { u"游ゴシック", u"IPAPGothic|IPAGothic" },
    { u"Yu Gothic", u"IPAPGothic|IPAGothic" },
    { u"游明朝", u"IPAPMincho|IPAMincho" },
    { u"Yu Mincho", u"IPAPMincho|IPAMincho" },
    { u"Arial", u"Liberation Sans|DejaVu Sans Condensed|DejaVu Sans|IPAPGothic" },
    { u"Impact", u"DejaVu Sans Condensed|Liberation Sans Narrow|DejaVu Sans|IPAPGothic" },
    { u"Times New Roman", u"Liberation Serif|DejaVu Serif|IPAPMincho" },
    { u"Courier New", u"Liberation Mono|DejaVu Sans Mono|IPAGothic" },
    { u"MS Shell Dlg", u"IPAPGothic|DejaVu Sans" },
    { u"MS Shell Dlg 2", u"IPAPGothic|DejaVu Sans" },
};

} // namespace

void installFontSubstitutes()
{
    for (const Substitute &s : kSubstitutes) {
        const QString name = QString::fromUtf16(s.name);
        // insertSubstitutions appends; start from a clean list so a second call does not repeat entries.
        QFont::removeSubstitutions(name);
        QFont::insertSubstitutions(name, QString::fromUtf16(s.families).split(QLatin1Char('|')));
    }
}

QString installedFamily(const QString &stored)
{
    // The families are read once: a font installed while the program runs is still found by Qt's matching.
    static const QHash<QString, QString> installed = [] {
        QHash<QString, QString> byFolded;
        for (const QString &f : QFontDatabase::families())
            byFolded.insert(f.toCaseFolded(), f);
        return byFolded;
    }();
    if (installed.contains(stored.toCaseFolded()))
        return stored;
    for (const QString &s : QFont::substitutes(stored)) {
        const auto it = installed.constFind(s.toCaseFolded());
        if (it != installed.cend())
            return it.value();
    }
    return stored;
}
