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

    explicit ProfileFile(QString path);

    // The settings file of the program folder.
    static ProfileFile programSettings();

    const QString &path() const { return m_path; }

    enum class Status { Absent, Readable, Unreadable };
    // Whether the file is there and can be read; for Unreadable, *reason says why.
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

    // True when a section of this name could be written.
    static bool isValidSectionName(std::string_view name);
    static bool isValidKeyName(std::string_view name);
    static bool sectionNamesEqual(std::string_view a, std::string_view b);

private:
    template<typename Fn>
    bool modify(Fn &&edit);

    QString m_path;
};
