/*
 * Decides whether a path names a regular file within a size limit, and reads such a file whole.
 * regular_file_within asks by name, while open_regular_file opens first and tests the open
 * descriptor; read_regular_file builds on the latter. Both tests end in acceptable, so they agree
 * on type and size. Compiled-in resources take a branch of their own through QFile.
 */
#include "kiv/base/regular_file.h"
#include "kiv/base/load_reasons.h"
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {

namespace {

bool is_resource(const QString& path)
{
    return path.startsWith(QLatin1Char(':')) || path.startsWith(QLatin1String("qrc:"));
}

// Rounds up, so a file just over a limit of whole megabytes shows a larger number than the limit:
// 67108865 bytes against 67108864 give 65 and 64.
std::string megabytes(std::int64_t bytes)
{
    return std::to_string((bytes + (1 << 20) - 1) >> 20);
}

// The test on a file's status, shared by the check and the read.
bool acceptable(const struct stat& st, std::int64_t max_bytes, std::string& why)
{
    if (!S_ISREG(st.st_mode)) {
        why = load_reason_text(S_ISDIR(st.st_mode) ? load_reason::is_folder : load_reason::not_regular);
        return false;
    }
    if (st.st_size > max_bytes) {
        why = load_reason_text(load_reason::file_too_large, {megabytes(st.st_size), megabytes(max_bytes)});
        return false;
    }
    return true;
}

// Reads errno, so call it right after the failed call, before another one can change it.
std::string system_error(load_reason what)
{
    return load_reason_text(what, {std::strerror(errno)});
}

// Closes the file on every return path; -1 means that it owns nothing.
struct descriptor {
    int fd = -1;
    ~descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

bool regular_file_within(const QString& path, std::int64_t max_bytes, std::string& why)
{
    if (path.isEmpty()) {
        why = load_reason_text(load_reason::no_file_named);
        return false;
    }
    if (is_resource(path)) {
        const QFile resource(path);
        if (resource.exists() && resource.size() <= max_bytes)
            return true;
        why = load_reason_text(load_reason::resource_unreadable);
        return false;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // ENOTDIR means that a part of the path used as a folder is not one, so it counts as not
        // found too.
        why = system_error(errno == ENOENT || errno == ENOTDIR ? load_reason::cannot_be_found : load_reason::cannot_be_examined);
        return false;
    }
    return acceptable(st, max_bytes, why);
}

bool read_regular_file(const QString& path, std::int64_t max_bytes, QByteArray& bytes, std::string& why)
{
    // Cleared first, so the array does not keep old content when the read fails.
    bytes.clear();
    if (path.isEmpty()) {
        why = load_reason_text(load_reason::no_file_named);
        return false;
    }
    if (is_resource(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > max_bytes) {
            why = load_reason_text(load_reason::resource_unreadable);
            return false;
        }
        bytes = file.readAll();
        return true;
    }
    descriptor file;
    std::int64_t size = 0;
    file.fd = open_regular_file(path, max_bytes, size, why);
    if (file.fd < 0)
        return false;
    // The cast needs a max_bytes that fits an int, as max_picture_file_bytes does. The array can
    // start uninitialised because it is handed out only once it is filled.
    QByteArray read(static_cast<int>(size), Qt::Uninitialized);
    std::int64_t done = 0;
    while (done < size) {
        // One call may deliver less than asked, so each round continues at done; a call
        // interrupted by a signal is simply repeated.
        const ssize_t n = ::read(file.fd, read.data() + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = system_error(load_reason::cannot_be_read);
            return false;
        }
        // The end came before the size taken at opening, so the file has shrunk since. Bytes added
        // since then are not read, as the loop stops at size.
        if (n == 0)
            break;
        done += n;
    }
    if (done != size) {
        why = load_reason_text(load_reason::became_shorter);
        return false;
    }
    bytes = std::move(read);
    return true;
}

int open_regular_file(const QString& path, std::int64_t max_bytes, std::int64_t& size, std::string& why)
{
    size = 0;
    if (path.isEmpty()) {
        why = load_reason_text(load_reason::no_file_named);
        return -1;
    }
    // Opened without waiting (a pipe without a writer would block), then
    // tested as opened: what is read is what was checked.
    descriptor file;
    file.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file.fd < 0) {
        why = system_error(errno == ENOENT || errno == ENOTDIR ? load_reason::cannot_be_found : load_reason::cannot_be_opened);
        return -1;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) {
        why = system_error(load_reason::cannot_be_examined);
        return -1;
    }
    if (!acceptable(st, max_bytes, why))
        return -1;
    size = st.st_size;
    // Ownership passes to the caller, who must close the file. Without the reset to -1 the
    // destructor would close the descriptor being returned.
    const int fd = file.fd;
    file.fd = -1;
    return fd;
}

} // namespace kiv
