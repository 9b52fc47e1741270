#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The settings file (Hiyomi.INI): "[Section]" lines and "Key=Value" lines in CP932 with CR LF.
//
// Both programs share the file, so every call sees the file as it stands and every write replaces it
// atomically under an advisory lock: neither program can lose the other's keys or see half a file. (A call
// checks the file's identity, size and times, and while the file's last change is a moment old, its bytes;
// only when they changed is it read and indexed again, so a large file costs one parse per change, not one
// per call.) Section and key names compare ignoring ASCII
// case, except the data-file path inside a "Tokuteibi@" section name, which compares exactly, as Linux paths
// do. Values are trimmed. A missing file reads as empty; a damaged one reads what can be read. A file that
// is there but cannot be read (no permission, an I/O error, not a regular file) reads as empty too, and
// every write to it fails and leaves it as it is: writing would replace the user's settings with one key.
class ProfileFile
{
public:
    using Entries = std::vector<std::pair<std::string, std::string>>;

    // One write, as a batch collects it.
    struct Change
    {
        enum Kind { Write, DeleteKey, DeleteSection, WriteSection } kind = Write;
        std::string section;
        std::string key;
        std::string value;
        Entries entries; // WriteSection
    };

    explicit ProfileFile(QString path);

    // The settings file of the program folder.
    static ProfileFile programSettings();

    const QString &path() const { return m_path; }

    // Lossy: a file an editor saved as UTF-8 holding characters Shift-JIS lacks (a path with an accented
    // letter). It is read, those characters as '?', and never written, which would store them so.
    enum class Status { Absent, Readable, Unreadable, Lossy };
    // Whether the file is there and can be read; for Unreadable and Lossy, *reason says why.
    Status status(QString *reason = nullptr) const;

    // Reads a value. At most limit - 1 bytes are returned (the caller's buffer holds limit bytes, one for
    // the terminator), cut at a character boundary. An absent key gives the default, also cut to the limit.
    std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue = {},
                           std::size_t limit = 256) const;

    // Reads the value's leading integer (optional minus sign, decimal digits); an absent key gives the
    // default and a present value without digits gives 0.
    int readInt(std::string_view section, std::string_view key, int defaultValue) const;

    bool hasKey(std::string_view section, std::string_view key) const;

    // Writes a value; the section and key are created when absent. False when the name would break the
    // file or the file could not be written.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    bool writeInt(std::string_view section, std::string_view key, long long value);

    bool deleteKey(std::string_view section, std::string_view key);
    bool deleteSection(std::string_view section);

    std::vector<std::string> sectionNames() const;

    // Every key and value of a section, in file order.
    Entries readSection(std::string_view section) const;

    // Replaces every key of the section with these (the section is created when absent).
    bool writeSection(std::string_view section, const Entries &entries);

    // Collects the writes made through a ProfileFile (writeString, writeInt, deleteKey, deleteSection,
    // writeSection) and puts them into the file in one replace: a command that changes many keys leaves the
    // file with all of them as they were or all of them new, and costs one read-modify-write of the file,
    // not one per key. The changes are applied in order to the file as it stands at commit, under the lock,
    // so what the other program wrote meanwhile is kept.
    //
    // While the batch is open, a write through the file checks its names and returns at once (false only for
    // a name that would break the file), and reads through it see the file with the collected writes
    // applied. A copy of the file is not part of the batch. commit() ends the batch; a batch that ends
    // without it writes nothing.
    class Batch
    {
    public:
        explicit Batch(ProfileFile &file);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

        // Writes every collected change in one replace (none when nothing changes). False when the file
        // could not be written; then it is as it was.
        bool commit();

    private:
        ProfileFile &m_file;
        std::vector<Change> m_changes;
    };

    // Holds back this program's writes to the file for a while, through any ProfileFile on that path (a
    // batch's commit among them): each is collected, every read of the file in this program sees it, and
    // release() puts them all into the file in one replace, in the order they were made, onto the file as it
    // then stands. The wait for another program's lock on the file then comes where the caller chooses: a
    // window that holds its start's writes until it has been painted never stands black while it waits.
    // A hold that ends without release() releases as it ends. A file held twice is let go by the second
    // release; each release writes what is held by then.
    class Hold
    {
    public:
        explicit Hold(QString path);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

        // Writes what was collected (nothing when nothing was) and ends the hold: later writes go to the
        // file at once. False when the file could not be written (another program kept its lock past the
        // wait and was named in a box, or the file cannot be read or replaced): then everything stays held,
        // later writes too, for the next release to try again. A call after the hold ended does nothing.
        bool release();

    private:
        // keptForLater: what cannot be written now stays held for a later release (not so as the hold ends).
        bool writeHeld(bool keptForLater);

        QString m_path;
        bool m_released = false;
    };

    // How long a write waits for another writer's lock on the file (another process in the middle of a
    // write) before it gives up and says who holds it; returns the previous bound.
    static int setLockWaitMs(int ms);

    // True when a section of this name could be written.
    static bool isValidSectionName(std::string_view name);
    static bool isValidKeyName(std::string_view name);
    static bool sectionNamesEqual(std::string_view a, std::string_view b);

    // A copy reads and writes the same file, outside any batch of the original.
    ProfileFile(const ProfileFile &other)
        : m_path(other.m_path)
    { }
    ProfileFile &operator=(const ProfileFile &other)
    {
        m_path = other.m_path;
        return *this;
    }

private:
    template<typename Fn>
    bool modify(Fn &&edit);
    // Collects the change when a batch is open, else makes it now.
    bool change(Change c);

    QString m_path;
    std::vector<Change> *m_batch = nullptr;
};
