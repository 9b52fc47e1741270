#pragma once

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
