#pragma once

#include <QFont>
#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>

struct PageCell;

// The rich cells a page fill has built, kept from one fill to the next. A rich cell is costly to make (the
// article and every protected line read as RTF, the cell written back as RTF) and its result depends on
// nothing but those inputs, so stepping back to a month, or filling the same month again after a save,
// finds its cells here. Keys hold every input byte, so a changed article or line simply misses.
class RichCellCache
{
public:
    struct Cell
    {
        std::string rtf; // the cell's RTF as filled
        int prefixLen = 0; // length of the protected lines in the cell's characters
        std::string prefixPlain; // the protected lines as they read in the cell, CP932 with CR LF
    };

    // The cell made from these inputs, or null. Results made under another default font (the writer
    // takes unset properties from it) are dropped first.
    const Cell *find(const std::string &key);
    void insert(std::string key, Cell cell);
    void clear();
    std::size_t size() const { return m_cells.size(); }

    // Appends one input to a key, length first, so no two lists of inputs give the same key.
    static void appendPart(std::string &key, const std::string &part);

    // Beyond this many bytes of keys and results the cache starts afresh.
    static constexpr std::size_t kMaxBytes = 32u << 20;

    // What a commit reads from a rich cell that nobody changed since it was filled: the cell's plain text
    // and RTF, and both without the protected lines where the commit needed those. They depend on nothing
    // but the bytes the cell was filled with, its protected text and the document's default font, so a
    // cell filled with the same bytes again is neither written out nor stripped anew.
    struct CommitForm
    {
        std::string plain;
        std::string rich;
        std::string plainStripped;
        std::string richStripped;
        // False where the stripped texts were not made: the commit takes an untouched cell's stored row as
        // it stands and strips only a cell that shows none.
        bool stripped = true;
    };
    // The key of a cell filled with these bytes, under the document's default font at the commit.
    static std::string commitFormKey(const std::string &filledRtf, const PageCell &cell, bool daySlot);
    static std::string commitFormKey(const std::string &filledKey, const QFont &documentFont);
    const CommitForm *findCommitForm(const std::string &key) const;
    void keepCommitForm(std::string key, CommitForm form);

    // The key of what each of the 38 cells shows as it was filled; empty once the cell's content changed
    // (or for a cell whose form is not kept).
    static constexpr int kSlots = 38;
    void noteFilled(int slot, std::string key);
    void forgetFilled(int slot);
    const std::string &filledKey(int slot) const;

private:
    std::unordered_map<std::string, Cell> m_cells;
    std::size_t m_bytes = 0;
    QFont m_font;

    std::unordered_map<std::string, CommitForm> m_commitForms;
    std::size_t m_commitBytes = 0;
    std::array<std::string, kSlots> m_filled;
};
