#pragma once

#include "dialogs/StyleSettings.h"
#include "platform/Cp932.h"

#include <gtest/gtest.h>

// The values a settings file without style keys must give, whoever reads it: the style dialog or the main
// window.
inline void expectStyleDefaults(const StyleSettings &s)
{
    struct Default
    {
        const char *key;
        int StyleSettings::*member;
        int value;
    };
    const Default numbers[] = {
        { "Honjitsu", &StyleSettings::Honjitsu, 2 },
        { "Raised", &StyleSettings::Raised, 1 },
        { "Jikoku", &StyleSettings::Jikoku, 2 },
        { "Popup", &StyleSettings::Popup, 1 },
        { "MojiSize", &StyleSettings::MojiSize, 16 },
        { "KijiFontSize", &StyleSettings::KijiFontSize, 12 },
        { "MemoCharSet", &StyleSettings::MemoCharSet, 128 },
    };
    for (const Default &d : numbers)
        EXPECT_EQ(s.*d.member, d.value) << d.key;
    const std::string face = cp932::encode(u"ＭＳ Ｐゴシック");
    for (const std::string *f : { &s.Font, &s.KijiFont, &s.MemoFont })
        EXPECT_EQ(*f, face);
}
