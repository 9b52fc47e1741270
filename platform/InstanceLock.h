#pragma once

#include <QString>
#include <memory>

class QLockFile;

// One running copy per user: a lock file in the user's runtime folder. The lock dies with its process, so
// a copy that crashed never keeps the next start out (the file it left names a process that is gone).
class InstanceLock
{
public:
    // name: "HiyomiInstance" or "NenrinInstance".
    explicit InstanceLock(const QString &name);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    enum class Outcome {
        Acquired, // this object holds the lock
        HeldElsewhere, // another live process (or another object of this process) holds it
        Failed, // the lock file could not be made at all: nothing says another copy runs
    };
    Outcome acquire();
    // True when acquire() gives Acquired.
    bool tryAcquire() { return acquire() == Outcome::Acquired; }
    bool isHeld() const;
    void release();

    QString lockPath() const;

    // The user's private runtime folder ($XDG_RUNTIME_DIR when it is ours, private and can be written in,
    // else a private folder under the temporary folder, else one in the home folder), where the lock files
    // and the window link live.
    static QString runtimeFolder();

private:
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
};
