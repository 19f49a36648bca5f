#include "kiv/metadata/png_tag_splice.h"
#include "kiv/metadata/picture_fingerprint.h"
#include "kiv/metadata/tag_failure.h"
#include "kiv/metadata/exiftool.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <unistd.h>

namespace kiv {
namespace png_tag_splice {

namespace {

const char png_signature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
// An IDAT chunk without data: length 0, type, CRC-32 of the type.
const char empty_idat[12] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', '\x35', '\xaf', '\x06', '\x1e'};
// The end chunk, likewise.
const char iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', '\xae', '\x42', '\x60', '\x82'};
// The chunks around the image data are small (header, palette, profile,
// text); a file with more than this beside its pixels goes to the tool whole.
constexpr qint64 side_limit = qint64(64) << 20;

quint32 be32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

bool is_chunk_type(const char* t)
{
    for (int i = 0; i < 4; ++i)
        if (!((t[i] >= 'A' && t[i] <= 'Z') || (t[i] >= 'a' && t[i] <= 'z')))
            return false;
    return true;
}

// A plain PNG cut in three: signature and the chunks before the image data;
// where the run of IDAT chunks lies; the chunks after it, IEND last.
struct png_layout {
    QByteArray head;
    qint64 data_begin = 0;
    qint64 data_end = 0;
    QByteArray tail;
};

bool read_layout(QIODevice& file, png_layout* layout)
{
    const qint64 size = file.size();
    if (!file.seek(0) || file.read(8) != QByteArray(png_signature, 8))
        return false;
    qint64 at = 8;
    bool first = true;
    for (;;) {
        char header[8];
        if (size - at < 12 || !file.seek(at) || file.read(header, 8) != 8)
            return false;
        const quint32 length = be32(header);
        if (length > 0x7fffffffu || !is_chunk_type(header + 4) || qint64(length) > size - at - 12)
            return false;
        const qint64 next = at + 12 + qint64(length);
        const bool idat = std::memcmp(header + 4, "IDAT", 4) == 0;
        if (first && std::memcmp(header + 4, "IHDR", 4) != 0)
            return false;
        first = false;
        if (idat) {
            if (layout->data_end == 0)
                layout->data_begin = at;
            else if (layout->data_end != at)
                return false; // a second run of image data
            layout->data_end = next;
        }
        const bool end = std::memcmp(header + 4, "IEND", 4) == 0;
        if (end && next != size)
            return false; // bytes after the end, which the tool would copy as they are
        at = next;
        if (end)
            break;
    }
    if (layout->data_end == 0 || layout->data_begin > side_limit || size - layout->data_end > side_limit)
        return false;
    if (!file.seek(0))
        return false;
    layout->head = file.read(layout->data_begin);
    if (!file.seek(layout->data_end))
        return false;
    layout->tail = file.read(size - layout->data_end);
    return layout->head.size() == layout->data_begin && layout->tail.size() == size - layout->data_end;
}

// What a tag is to the tool: a tag stored in the picture's chunks, one it
// applies to the file system entry (times, rights, owner), or one that acts
// beyond both (renames, links, a trailer, geotags from track files).
enum class tag_kind { stored, file_attribute, beyond };

tag_kind kind_of(const QString& tag)
{
    static const char* const attributes[] = {"FileModifyDate", "FileCreateDate", "FilePermissions",
                                             "FileUserID",     "FileGroupID",    "ZoneIdentifier"};
    static const char* const beyond[] = {"Directory", "FileName", "TestName", "HardLink", "SymLink",
                                         "Trailer",   "Geotag",   "Geotime",  "Geosync"};
    QString name = tag.mid(tag.lastIndexOf(QLatin1Char(':')) + 1);
    while (name.endsWith(QLatin1Char('#')) || name.endsWith(QLatin1Char('+')) || name.endsWith(QLatin1Char('-')))
        name.chop(1);
    for (const char* n : beyond)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return tag_kind::beyond;
    bool attribute = name.startsWith(QLatin1String("MDItem"), Qt::CaseInsensitive) ||
                     name.startsWith(QLatin1String("XAttr"), Qt::CaseInsensitive);
    for (const char* n : attributes)
        attribute = attribute || name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0;
    // Named with its group, the tool's rewrite does not always apply such a
    // tag as a tag of its own does (the rights, for one): left to the tool.
    if (attribute)
        return tag.contains(QLatin1Char(':')) ? tag_kind::beyond : tag_kind::file_attribute;
    return tag_kind::stored;
}

// The whole of a positioned read or write (pread / pwrite), through short
// transfers and interruptions.
template <class Transfer, class Bytes>
bool transfer_all(Transfer transfer, int fd, qint64 at, Bytes bytes, qint64 size)
{
    while (size > 0) {
        const ssize_t n = transfer(fd, bytes, static_cast<size_t>(size), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        at += n;
        size -= n;
    }
    return true;
}

bool write_at(int fd, qint64 at, const char* bytes, qint64 size) { return transfer_all(::pwrite, fd, at, bytes, size); }

bool write_at(int fd, qint64 at, const QByteArray& bytes) { return write_at(fd, at, bytes.constData(), bytes.size()); }

bool read_at(int fd, qint64 at, char* bytes, qint64 size) { return transfer_all(::pread, fd, at, bytes, size); }

// Moves length bytes of the file from one offset to another, as memmove
// does, through one small buffer: a buffer of the picture's size would cost a
// page fault per 4 KiB of fresh memory, more than the tool's whole rewrite.
bool move_within(int fd, qint64 from, qint64 to, qint64 length)
{
    if (from == to || length == 0)
        return true;
    const qint64 block = std::min<qint64>(length, qint64(1) << 20);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(block)]);
    if (!buffer)
        return false;
    // Moving towards the end, the last block goes first, so nothing is
    // overwritten before it has been read.
    for (qint64 done = 0; done < length;) {
        const qint64 n = std::min(block, length - done);
        const qint64 at = to > from ? length - done - n : done;
        if (!read_at(fd, from + at, buffer.get(), n) || !write_at(fd, to + at, buffer.get(), n))
            return false;
        done += n;
    }
    return true;
}

} // namespace

namespace {

// Splits the tags into those stored in the picture and the file's own times
// and rights; false when some act beyond both.
bool split_tags(const exif_tag_map& tags, exif_tag_map* stored, exif_tag_map* attributes)
{
    for (const auto& tag : tags) {
        switch (kind_of(tag.first)) {
        case tag_kind::stored: stored->insert(stored->end(), tag); break;
        case tag_kind::file_attribute: attributes->insert(attributes->end(), tag); break;
        case tag_kind::beyond: return false;
        }
    }
    return true;
}

// The tool tags the stub head + an empty IDAT chunk + tail; *answer is the
// tagged stub cut in three (its image data the empty chunk).
outcome tag_stub(const QByteArray& head, const QByteArray& tail, const exif_tag_map& stored,
                 const std::function<bool(const QString&, const exif_tag_map&)>& tool, const QString& for_path,
                 png_layout* answer)
{
    QTemporaryFile stub(QDir::tempPath() + QStringLiteral("/moravel-tags-XXXXXX.png"));
    if (!stub.open())
        return outcome::unsuitable;
    const QByteArray stub_bytes = head + QByteArray(empty_idat, 12) + tail;
    if (stub.write(stub_bytes) != stub_bytes.size() || !stub.flush())
        return outcome::unsuitable;
    const QString stub_path = QFileInfo(stub.fileName()).absoluteFilePath();
    stub.close();
    const bool tagged = tool(stub_path, stored);
    QFile::remove(stub_path + QStringLiteral("_original"));
    if (!tagged) {
        qWarning("%s: The tags for '%s' could not be written (into its stub).", Q_FUNC_INFO, qUtf8Printable(for_path));
        return outcome::failed;
    }
    if (!stub.open())
        return outcome::unsuitable;
    QByteArray answered = stub.readAll();
    stub.close();
    // A tool that wrote garbage into the stub would write it into the file:
    // the file is not given to it.
    const auto before = picture_fingerprint(stub_bytes.constData(), size_t(stub_bytes.size()));
    if (before && picture_fingerprint(answered.constData(), size_t(answered.size())) != before) {
        qWarning("%s: The metadata tool damaged the stub of '%s' as it wrote the tags into it.", Q_FUNC_INFO,
                 qUtf8Printable(for_path));
        note_tag_failure(tag_failure::tool_failed);
        return outcome::failed;
    }
    QBuffer buffer(&answered);
    if (!buffer.open(QIODevice::ReadOnly) || !read_layout(buffer, answer) || answer->data_end - answer->data_begin != 12)
        return outcome::unsuitable;
    return outcome::written;
}

// The tool writes into the file itself: what it leaves must still hold the
// picture that was there (where the file is a picture this can tell). False,
// noted as the tool's failure and *damaged set, when it does not: the caller
// writes the picture again.
bool tool_write_checked(const QString& path, const exif_tag_map& tags,
                        const std::function<bool(const QString&, const exif_tag_map&)>& tool, bool* damaged)
{
    const auto before = picture_fingerprint(path);
    const bool written = tool(path, tags);
    if (!before || picture_fingerprint(path) == before)
        return written;
    qWarning("%s: The metadata tool damaged the picture in '%s' as it wrote its tags.", Q_FUNC_INFO,
             qUtf8Printable(path));
    note_tag_failure(tag_failure::tool_failed);
    if (damaged)
        *damaged = true;
    return false;
}

} // namespace

outcome write_through_stub(const QString& path, const exif_tag_map& tags,
                           const std::function<bool(const QString&, const exif_tag_map&)>& tool, bool* damaged)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) != 0)
        return outcome::unsuitable;
    // The stub gets the stored tags; the file's own times and rights (a copied
    // photo's modification date, say) are set on the file itself afterwards,
    // as the tool sets them after its rewrite.
    exif_tag_map stored, attributes;
    if (!split_tags(tags, &stored, &attributes))
        return outcome::unsuitable;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return outcome::unsuitable; // the tool reports why, as before
    png_layout original;
    if (!read_layout(file, &original))
        return outcome::unsuitable;
    png_layout answer;
    const outcome stub = tag_stub(original.head, original.tail, stored, tool, path, &answer);
    if (stub != outcome::written)
        return stub;

    // Our image data moves to its place behind the tagged stub's head, then
    // the head and tail go around it: all in place (as the tool writes in
    // place, the file keeps its inode and rights).
    const int fd = file.handle();
    const qint64 length = original.data_end - original.data_begin;
    const qint64 total = answer.head.size() + length + answer.tail.size();
    const bool written = move_within(fd, original.data_begin, answer.head.size(), length) &&
                         write_at(fd, 0, answer.head) && write_at(fd, answer.head.size() + length, answer.tail) &&
                         ::ftruncate(fd, static_cast<off_t>(total)) == 0;
    file.close();
    if (!written) {
        qWarning("%s: '%s' could not be written with its tags.", Q_FUNC_INFO, qUtf8Printable(path));
        // Its pixels may be partly moved.
        if (damaged)
            *damaged = true;
        return outcome::failed;
    }
    if (!attributes.empty() && !tool_write_checked(path, attributes, tool, damaged)) {
        qWarning("%s: The file's times or rights could not be set on '%s'.", Q_FUNC_INFO, qUtf8Printable(path));
        return outcome::failed;
    }
    return outcome::written;
}

bool tag_frames_ahead(const std::vector<QByteArray>& heads, const exif_tag_map& tags,
                      const std::function<bool(const QString&, const exif_tag_map&)>& tool, const QString& for_path,
                      std::vector<tagged_frame>* frames)
{
    frames->clear();
    exif_tag_map stored, attributes;
    if (heads.empty() || !split_tags(tags, &stored, &attributes) || !attributes.empty())
        return false;
    for (const QByteArray& head : heads) {
        // Only the head of a plain PNG: its stub must read as one.
        QByteArray probe = head + QByteArray(empty_idat, 12) + QByteArray(iend, 12);
        QBuffer buffer(&probe);
        png_layout layout;
        if (!buffer.open(QIODevice::ReadOnly) || !read_layout(buffer, &layout) || layout.head != head)
            return false;
        png_layout answer;
        if (tag_stub(head, QByteArray(iend, 12), stored, tool, for_path, &answer) != outcome::written) {
            frames->clear();
            return false;
        }
        frames->push_back({head, answer.head, answer.tail});
    }
    return true;
}

bool image_data_of(const tagged_frame& frame, const char* png, std::size_t size, std::size_t* begin,
                   std::size_t* end)
{
    const std::size_t head = static_cast<std::size_t>(frame.head.size());
    if (size < head + 12 + 12 || std::memcmp(png, frame.head.constData(), head) != 0 ||
        std::memcmp(png + head + 4, "IDAT", 4) != 0 || std::memcmp(png + size - 12, iend, 12) != 0)
        return false;
    *begin = head;
    *end = size - 12;
    return true;
}

} // namespace png_tag_splice

bool write_file_tags(const QString& path, const exif_tag_map& tags, bool* damaged)
{
    if (damaged)
        *damaged = false;
    if (!exiftool::tags_may_be_written(path, tags)) {
        note_tag_failure(tag_failure::refused);
        return false;
    }
    switch (png_tag_splice::write_through_stub(QFileInfo(path).absoluteFilePath(), tags, &exiftool::write_tags,
                                               damaged)) {
    case png_tag_splice::outcome::written: return true;
    case png_tag_splice::outcome::failed: return false;
    case png_tag_splice::outcome::unsuitable: break;
    }
    return png_tag_splice::tool_write_checked(path, tags, &exiftool::write_tags, damaged);
}

} // namespace kiv
