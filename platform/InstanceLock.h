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

    // True when this object now holds the lock; false while another live process (or another object of
    // this process) holds it.
    bool tryAcquire();
    bool isHeld() const;
    void release();

    QString lockPath() const;

    // The user's private runtime folder ($XDG_RUNTIME_DIR when it is ours and private, else a private
    // folder under the temporary folder), where the lock files and the window link live.
    static QString runtimeFolder();

private:
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
};
