#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Appends up to `most` tokens picked at random (pick(n) gives 0..n-1) and closes every group it opened, so the
// random RTF the tests build stays well nested whatever the tokens hold.
inline void appendBalancedTokens(std::string &rtf, const std::vector<std::string> &tokens, std::size_t most,
    const std::function<std::size_t(std::size_t)> &pick)
{
    const std::size_t n = pick(most);
    int depth = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string &t = tokens[pick(tokens.size())];
        if (t == "}" && depth == 0)
            continue;
        depth += t == "{" ? 1 : t == "}" ? -1 : 0;
        rtf += t;
    }
    rtf.append(static_cast<std::size_t>(depth), '}');
}

// A face name of up to `most` characters picked at random among those that RTF, CP932 or the data files
// treat specially: the name's own ';', ':' (the data files' line break is ":::"), backslash and braces,
// Shift-JIS characters whose second byte is a backslash, half-width kana, western characters, characters
// CP932 has no form for (a surrogate pair among them) and control characters. It never starts or ends with
// white space, which a face name cannot keep.
inline QString randomFaceName(std::size_t most, const std::function<std::size_t(std::size_t)> &pick)
{
    static const char16_t *const kPieces[] = {
        u"a", u"Z", u"1", u" ", u";", u":", u"\\", u"{", u"}", u"?", u"ソ", u"表", u"ゴ", u"\uFF71", u"\u00E9", u"€",
        u"Ω", u"〜", u"\U0001F600", u"\u0001", u"\u00A0",
    };
    QString name;
    const std::size_t n = 1 + pick(most);
    for (std::size_t i = 0; i < n; ++i)
        name += QString::fromUtf16(kPieces[pick(std::size(kPieces))]);
    if (name.front().isSpace())
        name.prepend(u'a');
    if (name.back().isSpace())
        name.append(u'a');
    return name;
}
