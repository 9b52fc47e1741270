#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One row of the record table: six CP932 strings (year, month, day, plain article, image field, rich
// article). Line breaks inside articles are stored as ":::".
struct DayRecord
{
    enum Column { Year = 0, Month = 1, Day = 2, Plain = 3, Images = 4, Rich = 5 };
    static constexpr int kColumns = 6;

    std::array<std::string, kColumns> f;

    std::string &operator[](int column) { return f[static_cast<std::size_t>(column)]; }
    const std::string &operator[](int column) const { return f[static_cast<std::size_t>(column)]; }

    bool empty() const { return f[Year].empty(); }
    void clear()
    {
        // Most rows of a table are empty already; leaving them untouched keeps a reload from writing over
        // the whole table.
        for (std::string &s : f)
            if (!s.empty())
                s.clear();
    }
    bool operator==(const DayRecord &) const = default;
};

// The in-memory form of the data file: 3001 rows, dense from row 0, ending at the first row whose year is
// empty. At most 3000 rows hold records; the last row is a spare.
//
// A table can also stand for rows it has not read yet (see later()): the main window's mirror of a rich file
// is the same six megabytes as the table it mirrors, and nothing shows it before the first save or album.
// Its rows are read from the file's kept bytes when any row, the count or a comparison first asks for them,
// whichever thread asks.
class RecordTable
{
public:
    static constexpr int kRows = 3001;
    static constexpr int kMaxRecords = 3000;

    // Rows to be read later: read() writes them over every row of a table whose rows are empty.
    class Later
    {
    public:
        virtual ~Later() = default;
        virtual void read(RecordTable &table) const = 0;
    };

    RecordTable()
        : m_rows(kRows)
    { }
    // A copy of a table whose rows are still to be read reads the same rows when asked, and not before: a
    // copy kept in case a load fails need not read six megabytes that the load then writes over.
    RecordTable(const RecordTable &other)
    {
        if (!shareLater(other))
            m_rows = other.m_rows;
    }
    RecordTable(RecordTable &&other) noexcept
        : m_rows(std::move(other.m_rows))
        , m_later(std::move(other.m_later))
        , m_waiting(other.m_waiting.load(std::memory_order_relaxed))
    {
        other.m_waiting.store(false, std::memory_order_relaxed);
    }
    RecordTable &operator=(const RecordTable &other)
    {
        if (this != &other && !shareLater(other)) {
            drop();
            m_rows = other.m_rows;
        }
        return *this;
    }
    RecordTable &operator=(RecordTable &&other) noexcept
    {
        if (this != &other) {
            m_rows = std::move(other.m_rows);
            m_later = std::move(other.m_later);
            m_waiting.store(other.m_waiting.load(std::memory_order_relaxed), std::memory_order_relaxed);
            other.m_waiting.store(false, std::memory_order_relaxed);
        }
        return *this;
    }

    DayRecord &operator[](int row)
    {
        settle();
        return m_rows[static_cast<std::size_t>(row)];
    }
    const DayRecord &operator[](int row) const
    {
        settle();
        return m_rows[static_cast<std::size_t>(row)];
    }

    // Rows before the first row with an empty year.
    int count() const
    {
        settle();
        int n = 0;
        while (n < kRows && !m_rows[static_cast<std::size_t>(n)].empty())
            ++n;
        return n;
    }

    void clear()
    {
        drop();
        for (DayRecord &r : m_rows)
            r.clear();
    }

    // From now on the table holds the rows rows->read() gives, read when first asked for. A table already
    // holding rows keeps their buffers until then.
    void later(std::shared_ptr<const Later> rows)
    {
        std::lock_guard lock(laterLock());
        m_later = std::move(rows);
        m_waiting.store(m_later != nullptr, std::memory_order_release);
    }
    // True while the rows are still to be read: a caller about to overwrite every row need not read them.
    bool readingLater() const { return m_waiting.load(std::memory_order_acquire); }

    bool operator==(const RecordTable &other) const
    {
        settle();
        other.settle();
        return m_rows == other.m_rows;
    }

private:
    // Makes this table stand for the rows other is still to read, with rows of its own emptied; false when
    // other's rows are read already.
    bool shareLater(const RecordTable &other)
    {
        std::shared_ptr<const Later> later;
        {
            std::lock_guard lock(laterLock());
            if (!other.m_waiting.load(std::memory_order_relaxed))
                return false;
            later = other.m_later;
        }
        if (m_rows.size() != static_cast<std::size_t>(kRows))
            m_rows.assign(kRows, DayRecord());
        else
            for (DayRecord &r : m_rows)
                r.clear();
        this->later(std::move(later));
        return true;
    }
    void settle() const
    {
        if (m_waiting.load(std::memory_order_acquire)) [[unlikely]]
            readNow();
    }
    void readNow() const
    {
        std::lock_guard lock(laterLock());
        if (!m_waiting.load(std::memory_order_relaxed))
            return;
        RecordTable read;
        m_later->read(read);
        // Row by row, so a row a caller holds stays where it is.
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            m_rows[i] = std::move(read.m_rows[i]);
        m_later.reset();
        m_waiting.store(false, std::memory_order_release);
    }
    void drop()
    {
        if (m_waiting.load(std::memory_order_acquire)) {
            std::lock_guard lock(laterLock());
            m_later.reset();
            m_waiting.store(false, std::memory_order_release);
        }
    }
    // One lock for every table: rows are read later seldom (once a load), and never in a loop.
    static std::mutex &laterLock()
    {
        static std::mutex m;
        return m;
    }

    mutable std::vector<DayRecord> m_rows;
    mutable std::shared_ptr<const Later> m_later;
    mutable std::atomic<bool> m_waiting { false };
};
