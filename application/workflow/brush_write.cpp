#include "workflow/brush_write.h"
#include "workflow/tag_reasons.h"
#include "workflow/write_reasons.h"
#include "kiv/base/regular_file.h"
#include "kiv/io/grey_palette_png.h"
#include "kiv/io/image_save.h"
#include "kiv/io/write_error.h"
#include "kiv/metadata/exiftool.h"
#include "kiv/metadata/png_tag_splice.h"
#include "workflow/brush_record.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

const char* const layer_format = "PNG";
constexpr int layer_quality = 83;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// The reasons are shown to the person, inside the brush file's question and
// notices: in the program's language.
QString reason(const char* text)
{
    return QCoreApplication::translate("brush_write", text);
}

// The system's reason for the call that just failed.
QString system_reason()
{
    return system_write_reason(errno);
}

// The file at path opened for reading, when it is a regular file: never
// through a symbolic link, and without waiting (a named pipe put in its place
// would hold the open until something writes to it). What was opened is
// judged, not what a look at the name found a moment before. -1 otherwise.
int open_regular(const QString& path, struct stat& st)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct descriptor {
    int fd;
    ~descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool starts_as_png(int fd)
{
    static const char png_signature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    char head[8];
    return ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head) && std::memcmp(head, png_signature, 8) == 0;
}

// The whole of an opened file of `size` bytes.
bool read_whole(int fd, off_t size, QByteArray& bytes)
{
    bytes = QByteArray(int(size), Qt::Uninitialized);
    off_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(size - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// A name under which the metadata tool opens the very file this process
// has open, whatever stands at its place by now.
QString opened_file_name(int fd)
{
    const QString name = QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd);
    return ::access(encoded(name).constData(), R_OK) == 0 ? name : QString();
}

// This program's mark in every brush file it writes, beside the pixels: a
// private PNG chunk (ancillary, so that any reader passes over it; one that
// an editor changing the pixels drops) by which the file is known as one of
// its own in every later run whatever became of its tags -- its settings
// are missing from them when the metadata tool failed. Brush files of
// earlier versions carry none and are known by their settings.
const char mark_type[4] = {'m', 'v', 'B', 'R'};
const char mark_text[] = "Moravel brush layer";

void append_be32(QByteArray& to, quint32 word)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        to += char(word >> shift);
}

QByteArray mark_chunk()
{
    const QByteArray body = QByteArray(mark_type, 4) + QByteArray(mark_text);
    QByteArray chunk;
    append_be32(chunk, quint32(body.size() - 4));
    chunk += body;
    append_be32(chunk, quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    return chunk;
}

// The mark put behind the header of the PNG just written at path.
bool put_mark(const QString& path, QString& why)
{
    static const char header[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    constexpr off_t header_end = 8 + 12 + 13;
    why = reason(QT_TRANSLATE_NOOP("brush_write", "the brush picture could not be written"));
    const descriptor file{::open(encoded(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC)};
    struct stat st {};
    QByteArray bytes;
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < header_end ||
        !read_whole(file.fd, st.st_size, bytes) || !starts_as_png(file.fd) ||
        std::memcmp(bytes.constData() + 8, header, 8) != 0)
        return false;
    const QByteArray rest = mark_chunk() + bytes.mid(int(header_end));
    for (qint64 done = 0; done < rest.size();) {
        const ssize_t n = ::pwrite(file.fd, rest.constData() + done, size_t(rest.size() - done), header_end + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            why = system_write_reason(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += n;
    }
    return true;
}

// Whether the opened PNG carries the mark among the chunks before its
// pixels (where this program puts it, and the metadata tool keeps it).
bool carries_mark(int fd, off_t size)
{
    const QByteArray mark = mark_chunk();
    off_t at = 8;
    for (int chunk = 0; chunk < 16; ++chunk) {
        unsigned char head[8];
        if (size - at < 12 || ::pread(fd, head, 8, at) != 8)
            return false;
        const off_t length = off_t(head[0]) << 24 | off_t(head[1]) << 16 | off_t(head[2]) << 8 | off_t(head[3]);
        if (std::memcmp(head + 4, "IDAT", 4) == 0 || length > size - at - 12)
            return false;
        if (std::memcmp(head + 4, mark_type, 4) == 0) {
            QByteArray found(mark.size(), Qt::Uninitialized);
            return length + 12 == mark.size() && ::pread(fd, found.data(), size_t(found.size()), at) == found.size() &&
                   found == mark;
        }
        at += 12 + length;
    }
    return false;
}

// What stands at a brush file's place, the place itself (a link is not
// followed): so that what was judged fit to be replaced is what is replaced.
struct place_state {
    bool present = false;
    mode_t mode = 0;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const place_state& o) const
    {
        return present == o.present &&
               (!present || (mode == o.mode && device == o.device && inode == o.inode && size == o.size &&
                             modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec));
    }
};

bool look_at(const QString& path, place_state& state, QString& why)
{
    struct stat st {};
    state = place_state();
    if (::lstat(encoded(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        why = reason(QT_TRANSLATE_NOOP("brush_write", "its place cannot be examined: %1")).arg(system_reason());
        return false;
    }
    state.present = true;
    state.mode = st.st_mode;
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.size = st.st_size;
    state.modified = st.st_mtim;
    return true;
}

// A brush is written only where nothing is, or over a brush file this
// program wrote: never over a file of the user's that merely has the name,
// and never through a symbolic link, wherever it points.
bool may_write_at(const QString& path, place_state& state, QString& why)
{
    if (!look_at(path, state, why))
        return false;
    if (!state.present)
        return true;
    if (S_ISLNK(state.mode)) {
        why = reason(QT_TRANSLATE_NOOP(
            "brush_write", "it is a symbolic link, which is not a brush file written by this program; it is left as it is"));
        return false;
    }
    bool tags_read = true;
    if (!written_brush_file(path, &tags_read)) {
        // Without its tags nothing tells that it is ours: it stays, for the
        // reason there is.
        why = tags_read ? reason(QT_TRANSLATE_NOOP("brush_write", "it exists and is not a brush file written by "
                                                                  "this program; it is left as it is"))
                        : reason(QT_TRANSLATE_NOOP("brush_write", "the metadata tool could not read it to tell "
                                                                  "whether this program wrote it; it is left as it is"));
        return false;
    }
    return true;
}

// A new empty file under a hidden name beside the brush file that nothing
// else has: folder listings skip it, the final rename stays on one file
// system, and no file of anybody else's is ever taken or removed for it. The
// metadata tool writes PNG files by suffix.
bool make_temporary(const QString& path, QString& temporary, QString& why)
{
    const QFileInfo info(path);
    const QString start = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.');
    for (int attempt = 0; attempt < 32; ++attempt) {
        const QString name =
            start + QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".writing.png");
        const int fd = ::open(encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            temporary = name;
            return true;
        }
        if (errno != EEXIST) {
            why = reason(QT_TRANSLATE_NOOP("brush_write", "no file can be made beside it: %1")).arg(system_reason());
            return false;
        }
    }
    why = reason(QT_TRANSLATE_NOOP("brush_write", "no free name for the file being written"));
    return false;
}

// The written file takes the brush file's place, when that place still holds
// what was judged fit to be replaced. rename() replaces a link itself, never
// what it points to.
brush_write_result replace_with(const QString& temporary, const QString& path, const place_state& judged)
{
    place_state now;
    QString why;
    if (!look_at(path, now, why) || !(now == judged)) {
        QFile::remove(temporary);
        if (why.isEmpty())
            why = reason(QT_TRANSLATE_NOOP("brush_write", "it changed while the brush was written; it is left as it is"));
        return {false, why};
    }
    if (std::rename(encoded(temporary).constData(), encoded(path).constData()) != 0) {
        const QString failure = system_reason();
        QFile::remove(temporary);
        return {false, failure};
    }
    return {true, QString()};
}

// A file of the temporary folder for the picture and its tags: while the
// metadata tool is waited for, nothing of the write lies beside the brush
// file, where a program ended meanwhile would leave it.
bool open_scratch(QTemporaryFile& scratch, QString& why)
{
    scratch.setFileTemplate(QDir::tempPath() + QStringLiteral("/moravel-brush-XXXXXX.png"));
    if (scratch.open()) {
        scratch.close();
        return true;
    }
    why = reason(QT_TRANSLATE_NOOP("brush_write", "no file can be made in the temporary folder"));
    return false;
}

// The finished picture in the scratch file takes the brush file's place:
// copied to a hidden file beside it, which then replaces it.
brush_write_result place_written(const QString& scratch, const QString& path, const place_state& judged)
{
    QByteArray bytes;
    struct stat st {};
    {
        const descriptor file{open_regular(scratch, st)};
        if (file.fd < 0 || !read_whole(file.fd, st.st_size, bytes))
            return {false, reason(QT_TRANSLATE_NOOP("brush_write", "the brush picture could not be written"))};
    }
    QString temporary, why;
    if (!make_temporary(path, temporary, why))
        return {false, why};
    const int fd = ::open(encoded(temporary).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    bool whole = fd >= 0;
    for (qint64 done = 0; whole && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            whole = false;
        else
            done += n;
    }
    // The system's reason (a full disk says so).
    QString failure = whole ? QString() : system_reason();
    if (fd >= 0 && ::close(fd) != 0 && whole) {
        whole = false;
        failure = system_reason();
    }
    if (!whole) {
        QFile::remove(temporary);
        return {false, failure};
    }
    return replace_with(temporary, path, judged);
}

} // namespace

brush_write_result write_brush_file(const QString& path,
                                    const kiv::image_unified<kiv::image_simple<1, unsigned char>>& layer,
                                    const std::string& description)
{
    if (!layer.data || layer.width <= 0 || layer.height <= 0)
        return {false, reason(QT_TRANSLATE_NOOP("brush_write", "the brush layer is empty"))};
    place_state judged;
    QString why;
    QTemporaryFile scratch;
    if (!may_write_at(path, judged, why) || !open_scratch(scratch, why))
        return {false, why};
    // The tags travel with the pixels: one request to the metadata tool.
    auto& tagged = const_cast<kiv::image_unified<kiv::image_simple<1, unsigned char>>&>(layer);
    const kiv::exif_tag_map kept = tagged.tags;
    tagged.tags[QStringLiteral("Description")] = QString::fromStdString(description);
    const bool saved =
        tagged.save(scratch.fileName(), layer_format, layer_quality, kiv::save_libraries::freeimage, true, true, false);
    tagged.tags = kept;
    if (!saved) {
        // The system's reason where the writer heard one (a full disk says so).
        const int code = kiv::last_write_error();
        return {false, code != 0 ? system_write_reason(code)
                                 : reason(QT_TRANSLATE_NOOP("brush_write", "the brush picture could not be written"))};
    }
    // The strokes are in the file whatever became of its tags: they are
    // kept, and the settings that are missing are said.
    const QString tags_missing = tag_failure_reason(kiv::last_tag_failure());
    if (!put_mark(scratch.fileName(), why))
        return {false, why};
    brush_write_result result = place_written(scratch.fileName(), path, judged);
    if (result.ok && !tags_missing.isEmpty())
        result.settings_missing =
            reason(QT_TRANSLATE_NOOP("brush_write", "its strokes were saved, but not its settings: %1")).arg(tags_missing);
    return result;
}

void prepare_untouched_brush_file(int width, int height)
{
    kiv::prepare_uniform_grey_palette(width, height, neutral_brush_value, layer_format, layer_quality);
}

void prepare_brush_file(const kiv::image_unified<kiv::image_simple<1, unsigned char>>& layer)
{
    kiv::prepare_grey_palette(layer.data, layer.width, layer.height, layer_format, layer_quality);
}

brush_write_result write_brush_description(const QString& path, const std::string& description)
{
    place_state judged;
    QString why;
    if (!may_write_at(path, judged, why))
        return {false, why};
    QByteArray bytes;
    struct stat st {};
    const descriptor file{judged.present ? open_regular(path, st) : -1};
    if (file.fd < 0 || st.st_size > kiv::max_brush_file_bytes || !read_whole(file.fd, st.st_size, bytes))
        return {false, reason(QT_TRANSLATE_NOOP("brush_write", "the brush file cannot be copied for writing"))};
    QTemporaryFile scratch;
    if (!open_scratch(scratch, why))
        return {false, why};
    QFile copy(scratch.fileName());
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.flush()) {
        copy.close();
        return {false, reason(QT_TRANSLATE_NOOP("brush_write", "the brush file cannot be copied for writing"))};
    }
    copy.close();
    const kiv::exif_tag_map tags{{QStringLiteral("Description"), QString::fromStdString(description)}};
    if (!kiv::write_file_tags(scratch.fileName(), tags))
        return {false, reason(QT_TRANSLATE_NOOP("brush_write", "the metadata tool could not write the settings"))};
    return place_written(scratch.fileName(), path, judged);
}

bool has_png_signature(const QString& path)
{
    struct stat st {};
    const descriptor file{open_regular(path, st)};
    return file.fd >= 0 && starts_as_png(file.fd);
}

bool is_written_brush_file(const QString& path)
{
    return written_brush_file(path, nullptr);
}

bool written_brush_file(const QString& path, bool* tags_read)
{
    if (tags_read)
        *tags_read = true;
    struct stat st {};
    const descriptor file{open_regular(path, st)};
    if (file.fd < 0 || st.st_size > kiv::max_brush_file_bytes || !starts_as_png(file.fd))
        return false;
    if (carries_mark(file.fd, st.st_size))
        return true;
    // The tags of the file judged here, through its open descriptor (the
    // name itself only where this system offers no such name).
    const QString opened = opened_file_name(file.fd);
    bool ok = false;
    const kiv::exif_tag_map tags = kiv::exiftool::read_tags(opened.isEmpty() ? path : opened, false, false, &ok);
    if (tags_read)
        *tags_read = ok;
    const auto description = tags.find(QStringLiteral("Description"));
    return description != tags.end() && extract_brush_record(description->second.toStdString()).has_value();
}
