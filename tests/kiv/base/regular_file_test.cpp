// Files named from outside are read only when they are regular files within
// the reader's limit, checked before a byte is read.
#include "kiv/base/regular_file.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Uses EXPECT because ASSERT needs a function returning void. The file is closed when f goes out
// of scope, so the bytes are on disk once the path is returned.
QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

} // namespace

TEST(regular_file, only_regular_files_within_the_limit_are_read)
{
    QTemporaryDir dir;
    const QString small = write_file(dir, "small.cube", "LUT_3D_SIZE 2\n");
    const QString large = write_file(dir, "large.cube", QByteArray(4096, 'x'));
    const QString fifo = dir.filePath("pipe.cube");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath("link.cube");
    ASSERT_TRUE(QFile::link(small, link));
    const QString dangling = dir.filePath("dangling.cube");
    // A symbolic link can be created although its target does not exist.
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dangling));

    struct row {
        const char* what;
        QString path;
        bool read;
        const char* why; // the start of the reason
    };
    // The limit is 4000 bytes, so the 4096-byte file is just above it; the message shows both
    // sizes as 1 MB. /dev/zero never ends and reports no useful size, so a size check alone would
    // not stop it. The resource row needs that image to be built into the test program and to fit
    // the limit.
    const row rows[] = {
        {"small file", small, true, ""},
        {"link to it", link, true, ""},
        {"empty file", write_file(dir, "empty.cube", QByteArray()), true, ""},
        {"above the limit", large, false, "It holds 1 MB, more than the 1 MB"},
        {"device", QStringLiteral("/dev/zero"), false, "It is not a regular file"},
        // A pipe without a writer: refused at once, never waited on.
        {"pipe", fifo, false, "It is not a regular file"},
        {"folder", dir.path(), false, "It is a folder"},
        {"missing", dir.filePath("missing.cube"), false, "It cannot be found"},
        {"dangling link", dangling, false, "It cannot be found"},
        {"nothing named", QString(), false, "No file was named."},
        {"resource", QStringLiteral(":/images/trash.png"), true, ""},
    };
    for (const row& r : rows) {
        std::string why;
        const std::int64_t limit = 4000;
        // Runs the check by itself first; the read below must then reach the same decision and
        // give the same reason.
        EXPECT_EQ(kiv::regular_file_within(r.path, limit, why), r.read) << r.what;
        if (!r.read) {
            EXPECT_EQ(why.rfind(r.why, 0), 0u) << r.what << ": " << why;
        }
        // Starts with old content to show that a refused read empties the buffer and a successful
        // one replaces it, rather than appending.
        QByteArray bytes("stale");
        std::string read_why;
        const bool read = kiv::read_regular_file(r.path, limit, bytes, read_why);
        EXPECT_EQ(read, r.read) << r.what;
        if (read) {
            // QFile opens resource paths as well, so one comparison serves the disk files and the
            // built-in image.
            QFile f(r.path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << r.what;
            EXPECT_EQ(bytes, f.readAll()) << r.what;
        } else {
            // The empty file also yields no bytes, so callers must tell success by the return
            // value.
            EXPECT_TRUE(bytes.isEmpty()) << r.what;
            EXPECT_EQ(read_why.rfind(r.why, 0), 0u) << r.what << ": " << read_why;
        }
    }
}
