#include "records/DataFileLines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The lines of a text without double quotes, found byte by byte: the data ends at the first NUL, a line
// ends at CR LF, LF or CR, empty lines hold nothing, and a data line is marked where ",][{" starts in it.
struct Expected
{
    std::string header;
    std::vector<std::string> data;
    std::vector<char> marked;
    bool rest = false; // text after the last line end, or after the NUL
    bool anyEnd = false;
};

Expected byteByByte(std::string_view whole)
{
    Expected e;
    const std::size_t nul = whole.find('\0');
    const std::string_view text = whole.substr(0, nul);
    if (nul != std::string_view::npos && whole.substr(nul).find_first_not_of('\0') != std::string_view::npos)
        e.rest = true;
    std::size_t start = 0;
    bool first = true;
    for (std::size_t p = 0; p < text.size(); ++p) {
        if (text[p] != '\r' && text[p] != '\n')
            continue;
        const std::string_view line = text.substr(start, p - start);
        if (first) {
            e.header = line;
            first = false;
        } else if (!line.empty()) {
            e.data.emplace_back(line);
            e.marked.push_back(line.find(",][{") != std::string_view::npos ? 1 : 0);
        }
        if (text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n')
            ++p;
        start = p + 1;
    }
    e.anyEnd = !first;
    if (!datafilelines::blank(text.substr(start)))
        e.rest = true;
    return e;
}

} // namespace

// Long runs of text between line ends (a rich file's RTF), with tabs, other control bytes and marker-like
// brackets at every distance from a line end: every line is found as a byte-by-byte look finds it.
TEST(DataFileLines, LinesOfRandomTextAreFoundAsByteByByte)
{
    std::mt19937 random(20261214);
    const std::string pieces[] = { "a", "\x82\xa0", "\t", "\x0b", "\x0c", "\x01", "\x0e", "\x1f", " ", "]",
        ",][{", ",]", "[{", "\r", "\n", "\r\n", "\r\r\n", "\\'3a", "{\\rtf1", "}" };
    const std::size_t lengths[] = { 0, 1, 31, 32, 33, 63, 64, 65, 95, 200 };
    for (int round = 0; round < 400; ++round) {
        std::string text = "year,month,day\r\n";
        const int lines = 1 + static_cast<int>(random() % 6);
        for (int l = 0; l < lines; ++l) {
            // A long run without a byte to stop at, then a few random pieces.
            text.append(lengths[random() % std::size(lengths)], 'x');
            const int count = static_cast<int>(random() % 12);
            for (int k = 0; k < count; ++k)
                text += pieces[random() % std::size(pieces)];
            text += l + 1 < lines || random() % 4 != 0 ? "\r\n" : "";
        }
        if (random() % 8 == 0)
            text += std::string(1, '\0') + (random() % 2 == 0 ? "tail" : "");
        for (const bool withMarkers : { false, true }) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " markers " << withMarkers);
            datafilelines::Lines got;
            const bool ended = datafilelines::scanLines(text, got, withMarkers);
            const Expected want = byteByByte(text);
            ASSERT_EQ(ended, want.anyEnd);
            EXPECT_EQ(got.header, want.header);
            ASSERT_EQ(got.data.size(), want.data.size());
            for (std::size_t i = 0; i < want.data.size(); ++i)
                EXPECT_EQ(got.data[i], want.data[i]) << "line " << i;
            if (withMarkers) {
                EXPECT_EQ(got.marked, want.marked);
            }
            EXPECT_EQ(got.unread != datafilelines::Unread::Nothing, want.rest);
        }
    }
}

// A line break typed into a rich file's RTF in an editor: in a file of CR LF lines, an LF alone inside a
// group of the RTF is part of the row (an RTF reader passes over it), unless a row starts after it.
TEST(DataFileLines, AnLfInsideAnOpenRtfGroupOfACrLfRichFileStaysInItsRow)
{
    const std::string head = "h,e,a,d,e,r16384\r\n";
    // "\x96\x88\x94N" below is the yearly word in the file's own bytes.
    struct Case
    {
        const char *name;
        std::string text;
        bool withMarkers;
        std::vector<std::string> data;
        std::vector<char> rtfBreaks;
    };
    const std::vector<Case> cases = {
        { "inside a group", head + "2026,12,05,a,,{\\rtf1 a\\par\nb}\r\n2026,12,06,c,,{\\rtf1 c}\r\n", true,
            { "2026,12,05,a,,{\\rtf1 a\\par\nb}", "2026,12,06,c,,{\\rtf1 c}" }, { 1, 0 } },
        { "nested, with escaped braces",
            head + "2026,12,05,\"x,y\",\"/p,q.jpg\",{\\rtf1{\\b \\{}\n\\}\n}\r\n", true,
            { "2026,12,05,\"x,y\",\"/p,q.jpg\",{\\rtf1{\\b \\{}\n\\}\n}" }, { 1 } },
        { "a recurring row", head + "\x96\x88\x94N,12,25,a,,{\\rtf1\nx}\r\n", true,
            { "\x96\x88\x94N,12,25,a,,{\\rtf1\nx}" }, { 1 } },
        { "after the group closed", head + "2026,12,05,a,,{\\rtf1 a}\nb\r\n", true,
            { "2026,12,05,a,,{\\rtf1 a}", "b" }, {} },
        { "a row starts after it", head + "2026,12,05,a,,{\\rtf1 a\n2026,12,06,b,,{\\rtf1 b}\r\n", true,
            { "2026,12,05,a,,{\\rtf1 a", "2026,12,06,b,,{\\rtf1 b}" }, {} },
        { "a yearly row starts after it", head + "2026,12,05,a,,{\\rtf1 a\n\x96\x88\x94N,12,25,b,,\r\n", true,
            { "2026,12,05,a,,{\\rtf1 a", "\x96\x88\x94N,12,25,b,," }, {} },
        { "a file of LF lines", "h,e,a,d,e,r16384\n2026,12,05,a,,{\\rtf1 a\nb}\n", true,
            { "2026,12,05,a,,{\\rtf1 a", "b}" }, {} },
        { "a plain file", "h,e,a,d\r\n2026,12,05,a,,{\\rtf1 a\nb}\r\n", false,
            { "2026,12,05,a,,{\\rtf1 a", "b}" }, {} },
        { "a group in the article, not the RTF", head + "2026,12,05,{a\nb,,\r\n", true,
            { "2026,12,05,{a", "b,," }, {} },
        { "a CR alone still ends the line", head + "2026,12,05,a,,{\\rtf1 a\rb}\r\n", true,
            { "2026,12,05,a,,{\\rtf1 a", "b}" }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        datafilelines::Lines got;
        ASSERT_TRUE(datafilelines::scanLines(c.text, got, c.withMarkers));
        ASSERT_EQ(got.data.size(), c.data.size());
        for (std::size_t i = 0; i < c.data.size(); ++i)
            EXPECT_EQ(got.data[i], c.data[i]) << "line " << i;
        EXPECT_EQ(got.rtfBreaks, c.rtfBreaks);
    }
}
