/*
 * Registers the bundled fonts once per process and makes the bold file available under a family
 * name of its own. For that it rewrites the font in memory: it finds the name table, builds a new
 * one with the wanted name, appends it to a copy of the file and redirects the directory entry. If
 * any step fails, a font substitution takes the place of the renamed copy.
 */
#include "kiv/widgets/fonts.h"

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QtEndian>
#include <QDebug>
#include <cstring>

namespace kiv {
namespace {

// These four helpers do no range check; callers have to make sure that the bytes at the offset
// exist.
quint16 read16(const QByteArray& b, qint64 at) { return qFromBigEndian<quint16>(b.constData() + at); }
quint32 read32(const QByteArray& b, qint64 at) { return qFromBigEndian<quint32>(b.constData() + at); }
void write16(QByteArray& b, qint64 at, quint16 v) { qToBigEndian<quint16>(v, b.data() + at); }
void write32(QByteArray& b, qint64 at, quint32 v) { qToBigEndian<quint32>(v, b.data() + at); }

// A copy of a TrueType font whose family, full and PostScript names are
// `family`. The new name table is appended and the table directory points to
// it; every other table is left as it was. Returns an empty array when the
// font is not laid out as expected.
QByteArray with_family_name(const QByteArray& font, const QString& family)
{
    const qint64 size = font.size();
    if (size < 12)
        return {};
    const int tables = read16(font, 4);
    // The directory starts after the 12 byte header and has 16 bytes per table, so all entries
    // must fit before they are read.
    if (12 + qint64(tables) * 16 > size)
        return {};
    qint64 record = -1;
    for (int i = 0; i < tables; ++i)
        if (font.mid(12 + i * 16, 4) == "name")
            record = 12 + i * 16;
    if (record < 0)
        return {};
    // Held in 64 bits so that the sum of two 32 bit numbers from the file cannot wrap round and
    // pass the check below.
    const qint64 start = read32(font, record + 8);
    const qint64 length = read32(font, record + 12);
    if (start + length > size || length < 6)
        return {};
    const QByteArray name = font.mid(start, length);
    const int format = read16(name, 0);
    const int count = read16(name, 2);
    const int strings = read16(name, 4);
    // Accepts only format 0, with the 12 byte records ending before the string storage begins.
    if (format != 0 || 6 + qint64(count) * 12 > strings || strings > length)
        return {};

    QByteArray records(6 + count * 12, '\0');
    QByteArray storage;
    write16(records, 0, 0);
    write16(records, 2, quint16(count));
    write16(records, 4, quint16(records.size()));
    for (int i = 0; i < count; ++i) {
        const qint64 r = 6 + qint64(i) * 12;
        const int platform = read16(name, r);
        const int name_id = read16(name, r + 6);
        const qint64 text_length = read16(name, r + 8);
        const qint64 text_at = strings + read16(name, r + 10);
        if (text_at + text_length > length)
            return {};
        QByteArray text = name.mid(text_at, text_length);
        // In the name table 1 is the family, 4 the full name, 6 the PostScript name and 16 the
        // typographic family. Other names keep their text.
        if (name_id == 1 || name_id == 4 || name_id == 6 || name_id == 16) {
            // Platforms 0 and 3 store UTF-16 with the high byte first, so "F" becomes 00 46; the
            // others get one byte per character.
            if (platform == 0 || platform == 3) {
                text.clear();
                for (QChar c : family) {
                    text.append(char(c.unicode() >> 8));
                    text.append(char(c.unicode() & 0xff));
                }
            } else {
                text = family.toLatin1();
            }
        }
        // Offset and length are 16 bit fields, so larger values could not be stored.
        if (storage.size() > 0xffff || text.size() > 0xffff)
            return {};
        // Copies the platform, encoding, language and name id; the length and offset that follow
        // are written anew.
        std::memcpy(records.data() + r, name.constData() + r, 8);
        write16(records, r + 8, quint16(text.size()));
        write16(records, r + 10, quint16(storage.size()));
        storage.append(text);
    }
    const QByteArray table = records + storage;

    QByteArray out = font;
    // Tables have to start at a multiple of 4, so a size of 1001 is padded to 1004.
    while (out.size() % 4)
        out.append('\0');
    const qint64 new_start = out.size();
    out.append(table);
    while (out.size() % 4)
        out.append('\0');
    quint32 sum = 0;
    QByteArray padded = table;
    while (padded.size() % 4)
        padded.append('\0');
    // The table checksum is the sum of its big-endian 32 bit words, wrapping at 32 bits; the
    // padding completes the last word.
    for (qint64 i = 0; i < padded.size(); i += 4)
        sum += read32(padded, i);
    write32(out, record + 4, sum);
    write32(out, record + 8, quint32(new_start));
    // The length is stored without the padding.
    write32(out, record + 12, quint32(table.size()));
    return out;
}

bool add_fonts_once()
{
    bool ok = true;
    for (const char* path : {":/images/FreeSans.ttf", ":/images/FreeSansBold.ttf"}) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(path)) < 0) {
            qWarning() << "add_application_fonts: cannot add" << path;
            ok = false;
        }
    }
    QFile bold(":/images/FreeSansBold.ttf");
    const QByteArray renamed = bold.open(QIODevice::ReadOnly)
        ? with_family_name(bold.readAll(), QStringLiteral("FreeSansBold")) : QByteArray();
    if (renamed.isEmpty() || QFontDatabase::addApplicationFontFromData(renamed) < 0) {
        // Without the renamed copy, at least the bold weight of the family resolves.
        QFont::insertSubstitution(QStringLiteral("FreeSansBold"), QStringLiteral("FreeSans"));
        qWarning() << "add_application_fonts: FreeSansBold is only a substitute for FreeSans";
        ok = false;
    }
    return ok;
}

} // namespace

bool add_application_fonts()
{
    // Runs on the first call only, and later calls return the same result, so a failure is not
    // retried. The application object has to exist by then, as QFontDatabase needs it.
    static const bool ok = add_fonts_once();
    return ok;
}

} // namespace kiv
