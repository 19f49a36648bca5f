#pragma once
// A small file system of its own on a folder while an object of this lives,
// filled up but for the room asked for (in whole pages of 4 KiB): a file
// written there meets a full disk as it would on a person's. Mounting it
// takes the right to (root has it, as CI runs); where that is refused, ok is
// false and why says so. The filler is named filler_name; fill_up() takes
// the room left as well, once the files the test needs are in it.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace kiv_test {

class full_file_system {
public:
    static constexpr const char* filler_name = "filler";

    explicit full_file_system(const QString& folder, long room = 0) : folder_(QFile::encodeName(folder))
    {
        if (::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0777") != 0) {
            why = std::string("no file system of its own can be mounted here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        const QByteArray filler = folder_ + '/' + filler_name;
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            why = "the filler cannot be made";
            return;
        }
        static const char page[4096] = {};
        off_t size = 0;
        ssize_t r;
        while ((r = ::write(fd, page, sizeof page)) > 0)
            size += r;
        const bool full = r < 0 && errno == ENOSPC;
        const bool roomy = ::ftruncate(fd, size > room ? size - room : 0) == 0;
        ::close(fd);
        if (!full || !roomy) {
            why = "the file system did not fill up";
            return;
        }
        ok = true;
    }
    // Takes the room left too (after files were put in it), as a whole
    // page each; true when the disk is full again.
    bool fill_up()
    {
        const QByteArray filler = folder_ + '/' + filler_name;
        const int fd = ::open(filler.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0)
            return false;
        static const char page[4096] = {};
        ssize_t r;
        while ((r = ::write(fd, page, sizeof page)) > 0) {
        }
        const bool full = r < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }
    ~full_file_system()
    {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    full_file_system(const full_file_system&) = delete;
    full_file_system& operator=(const full_file_system&) = delete;

    bool ok = false;
    std::string why;

private:
    QByteArray folder_;
    bool mounted_ = false;
};

} // namespace kiv_test
