#pragma once

#include <QByteArray>
#include <QString>

// The lock copies of this program take around a round of reading, merging and writing a data file, so two
// copies on one file (another user's, another session's) never interleave their rounds: one could otherwise
// read the file between the other's look and its write. It is an advisory lock on the folder the file is
// written in, so it leaves no file of its own in the user's folder, and a lock another program never takes
// holds nobody back. It is never held while a box waits for the user (release() before, lock() after), and
// a copy that holds it too long is waited for only a bounded time (longer while it is seen writing): the
// write's own compare-and-swap keeps the file safe without it.
class WriterLock
{
public:
    // Takes the lock for the data file at path, waiting at most waitMs for a copy that holds it (0: only
    // when nobody holds it now, that is, no copy is writing).
    explicit WriterLock(const QString &path, int waitMs = kDefaultWaitMs);
    ~WriterLock();
    WriterLock(const WriterLock &) = delete;
    WriterLock &operator=(const WriterLock &) = delete;

    // Takes it again after release(), with the same bounded wait; true when held.
    bool lock();
    void release();
    bool held() const { return m_held; }

    static constexpr int kDefaultWaitMs = 3000;
    // The longest wait for a holder that keeps writing meanwhile.
    static constexpr int kMostWaitMs = 30000;

private:
    QByteArray m_folder;
    int m_fd = -1;
    int m_waitMs = kDefaultWaitMs;
    bool m_held = false;
};
