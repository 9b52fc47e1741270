#pragma once

#include "dialogs/StyleSettings.h"
#include "page/ColourSet.h"
#include "platform/Colorref.h"

class ProfileFile;

// Every value the style settings offer, named by its settings key: what the style dialog opens on, what the
// user changes, and what the style command writes back. Strings are the file's CP932 bytes. The colours are
// the set in force: the light keys while DarkColors is 0, the dark keys ("-d") while it is 1.
struct StyleValues : StyleSettings
{
    COLORREF Color = 0; // today's colour
    ColourSets colours;

    // The range of the popup text size, as its spin offers it.
    static constexpr int kMojiSizeMin = 6;
    static constexpr int kMojiSizeMax = 99;
    static constexpr int kToumeidoMax = 100;

    StyleValues();

    // Reads every value, with the defaults of a missing key.
    void read(const ProfileFile &ini);
    // Reads the today colour and the 24 month colours of the set DarkColors now names.
    void readColours(const ProfileFile &ini);

    // Brings numbers typed or read out of range back into the range their controls and readers take.
    void bound();

    // Writes every key but RichMode, in the order the style command writes them: the colours only of the
    // set DarkColors names, the other set left as it is. False when a write failed.
    bool write(ProfileFile &ini) const;

    bool operator==(const StyleValues &) const = default;
};
