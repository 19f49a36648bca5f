#pragma once
// Makes a folder refuse new and removed entries while it lives: read-only
// permissions, and for root (whom permissions do not bind) the file system's
// immutable flag. ok is false where neither can be had.
#include <QFile>
#include <QString>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kiv_test {

class folder_lock {
public:
    explicit folder_lock(const QString& folder) : folder_(folder)
    {
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner);
        if (::geteuid() != 0) {
            ok = true;
            return;
        }
        ok = set_immutable(true);
    }
    ~folder_lock()
    {
        if (::geteuid() == 0)
            set_immutable(false);
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    folder_lock(const folder_lock&) = delete;
    folder_lock& operator=(const folder_lock&) = delete;

    bool ok = false;

private:
    bool set_immutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString folder_;
};

} // namespace kiv_test
