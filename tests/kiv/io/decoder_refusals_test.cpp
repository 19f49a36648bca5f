#include "kiv/base/load_reasons.h"
#include "kiv/image/image_unified.h"
#include "kiv/io/load_refusal.h"
#include "kiv/io/isolated_decode.h"
#include "support/fake_decoder.h"
#include "support/file_bytes.h"
#include "support/std_stream_capture.h"
#include "support/tiff_entries.h"
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;
using kiv_test::tiff_entries;

const char* const header_damaged = "Its header is damaged.";
const char* const undecodable = "Its picture data is stored in a way this program cannot decode.";
const char* const header_cut = "The file ends before its header does.";
const char* const picture_cut = "The file ends before its picture does.";

tiff_entries palette()
{
    tiff_entries t = kiv_test::plain_tiff(16, 16, 1, 8, 3);
    t.blocks["colours"] = QByteArray(768 * 2, '\x40');
    t.add(320, 3, 768, "colours");
    return t;
}

// A palette picture in four PackBits strips, with or without their byte counts.
tiff_entries packbits_palette(bool byte_counts)
{
    tiff_entries t = palette();
    QByteArray strips;
    for (int y = 0; y < 16; ++y)
        strips.append(char(15)).append(QByteArray(16, char(y * 9)));
    // The blocks lie in the order of their names: the strips first.
    t.blocks.erase("pixels");
    t.blocks["a_strips"] = strips;
    QByteArray offsets, counts;
    const int each = strips.size() / 4;
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < 4; ++i) {
            offsets.append(char(((8 + s * each) >> (8 * i)) & 0xff));
            counts.append(char((each >> (8 * i)) & 0xff));
        }
    t.blocks["offsets"] = offsets;
    kiv_test::remove_entry(t, 273);
    t.add(273, 4, 4, "offsets");
    kiv_test::set_entry(t, 259, 3, 1, 32773);
    kiv_test::set_entry(t, 278, 4, 1, 4);
    kiv_test::remove_entry(t, 279);
    if (byte_counts) {
        t.blocks["counts"] = counts;
        t.add(279, 4, 4, "counts");
    }
    return t;
}

tiff_entries with_rows_per_strip_0(tiff_entries t)
{
    kiv_test::set_entry(t, 278, 4, 1, 0);
    return t;
}

struct refusal_case {
    const char* name;
    std::function<QByteArray()> bytes;
    const char* why;
};

// Layouts FreeImage reads (palette, 1-bit, CMYK, five samples), each damaged
// where a writer's slip or a cut copy damages it.
const refusal_case refusal_cases[] = {
    {"palette, RowsPerStrip 0", [] { return with_rows_per_strip_0(palette()).bytes(); }, header_damaged},
    {"1-bit, RowsPerStrip 0",
     [] { return with_rows_per_strip_0(kiv_test::plain_tiff(16, 16, 1, 1, 0)).bytes(); }, header_damaged},
    {"CMYK, RowsPerStrip 0",
     [] {
         tiff_entries t = kiv_test::plain_tiff(16, 16, 4, 8, 5);
         t.add(332, 3, 1, 1);
         return with_rows_per_strip_0(t).bytes();
     },
     header_damaged},
    {"PackBits strips without byte counts", [] { return packbits_palette(false).bytes(); }, header_damaged},
    {"SamplesPerPixel 0",
     [] {
         tiff_entries t = palette();
         kiv_test::set_entry(t, 277, 3, 1, 0);
         return t.bytes();
     },
     header_damaged},
    {"SamplesPerPixel 5",
     [] {
         tiff_entries t = kiv_test::plain_tiff(16, 16, 5, 8, 2);
         t.add(338, 3, 2, 0);
         return t.bytes();
     },
     undecodable},
    {"SamplesPerPixel 65535",
     [] {
         tiff_entries t = kiv_test::plain_tiff(16, 16, 3, 8, 2);
         kiv_test::set_entry(t, 277, 3, 1, 65535);
         return t.bytes();
     },
     header_damaged},
    {"bits per sample 8, 16, 8",
     [] {
         tiff_entries t = kiv_test::plain_tiff(16, 16, 3, 8, 2);
         t.blocks["bits"] = QByteArray("\x08\x00\x10\x00\x08\x00", 6);
         return t.bytes();
     },
     undecodable},
    {"directory inside the file's header",
     [] {
         QByteArray b = palette().bytes();
         b[4] = 2; // the directory's count is the header's 42
         b[5] = b[6] = b[7] = 0;
         return b;
     },
     header_damaged},
    {"cut inside its directory",
     [] {
         const QByteArray whole = palette().bytes();
         return whole.left(whole.size() - 30);
     },
     header_cut},
    // libtiff's own words for these were passed over ("no reason").
    {"SamplesPerPixel beyond a short's range (\"Incorrect value for\")",
     [] {
         tiff_entries t = palette();
         kiv_test::set_entry(t, 277, 4, 1, 70000);
         return t.bytes();
     },
     header_damaged},
    {"Compression beyond a short's range",
     [] {
         tiff_entries t = palette();
         kiv_test::set_entry(t, 259, 4, 1, 70000);
         return t.bytes();
     },
     header_damaged},
    {"BitsPerSample past the file's end (\"IO error during reading of\")",
     [] {
         tiff_entries t = kiv_test::plain_tiff(16, 16, 3, 8, 2);
         kiv_test::remove_entry(t, 258);
         t.add(258, 3, 3, 0x7ffffff0u);
         return t.bytes();
     },
     header_cut},
    {"colour map past the file's end",
     [] {
         tiff_entries t = kiv_test::plain_tiff(16, 16, 1, 8, 3);
         t.add(320, 3, 768, 0x7ffffff0u);
         return t.bytes();
     },
     picture_cut},
    {"ImageWidth stored as text (\"Incompatible type for\")",
     [] {
         tiff_entries t = palette();
         kiv_test::set_entry(t, 256, 2, 1, 16);
         return t.bytes();
     },
     header_damaged},
    {"LogLuv in planes (\"Unable to handle PLANARCONFIG_SEPARATE LogLuv images\")",
     [] {
         tiff_entries t = kiv_test::plain_tiff(16, 16, 1, 16, 32845);
         kiv_test::set_entry(t, 259, 3, 1, 34676); // SGILOG
         kiv_test::set_entry(t, 284, 3, 1, 2);
         return t.bytes();
     },
     undecodable},
    {"its strip placed in the directory's colour map",
     [] {
         tiff_entries t = palette();
         kiv_test::set_entry(t, 273, 4, 1, 8); // the colour map is the first block
         return t.bytes();
     },
     header_damaged},
};

void put_le(QByteArray& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

void put_be(QByteArray& out, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xff));
}

// A 4 x 3 BMP of black pixels with a 40-byte header and, below 16 bits, a
// palette of 256 colours.
QByteArray bmp(std::uint16_t planes, std::uint16_t bits, std::uint32_t compression)
{
    const std::uint32_t width = 4, height = 3, row = (width * bits + 31) / 32 * 4;
    const std::uint32_t colours = bits < 16 ? 256 : 0, offset = 14 + 40 + colours * 4;
    QByteArray b("BM");
    put_le(b, offset + row * height, 4);
    put_le(b, 0, 4);
    put_le(b, offset, 4);
    for (const std::uint32_t v : {40u, width, height})
        put_le(b, v, 4);
    put_le(b, planes, 2);
    put_le(b, bits, 2);
    for (const std::uint32_t v : {compression, row * height, 2835u, 2835u, colours, 0u})
        put_le(b, v, 4);
    return b + QByteArray(int(colours * 4 + row * height), '\0');
}

// A 4 x 3 PSD of 8-bit channels, stored raw.
QByteArray psd(std::uint16_t channels, std::uint16_t mode)
{
    QByteArray b("8BPS");
    put_be(b, 1, 2); // version
    b.append(QByteArray(6, '\0'));
    put_be(b, channels, 2);
    put_be(b, 3, 4); // height
    put_be(b, 4, 4); // width
    put_be(b, 8, 2);
    put_be(b, mode, 2);
    for (int section = 0; section < 3; ++section) // colour mode data, resources, layers: none
        put_be(b, 0, 4);
    put_be(b, 0, 2); // raw
    return b + QByteArray(std::max(1, int(channels)) * 12, '\0');
}

QString refusals_of(const QString& file, bool& loaded)
{
    freeimage img;
    std_stream_capture capture;
    img.load(file, {});
    loaded = static_cast<bool>(img);
    return QString::fromUtf8(capture.take().err);
}

} // namespace

// FreeImage gives no picture for these and says why only in its libraries'
// words; each was refused as if it were no picture at all, with no line
// naming the file. Now the line says which file and why.
TEST(DecoderRefusals, EveryTiffFreeImageGivesUpOnIsRefusedSayingWhy)
{
    QTemporaryDir dir;
    {
        // The undamaged layouts load.
        const QString file = dir.filePath("fine.tif");
        kiv_test::write_file(file, packbits_palette(true).bytes());
        bool loaded = false;
        refusals_of(file, loaded);
        EXPECT_TRUE(loaded);
    }
    for (const refusal_case& c : refusal_cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath("refused.tif");
        kiv_test::write_file(file, c.bytes());
        bool loaded = true;
        const QString err = refusals_of(file, loaded);
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(err.contains(QStringLiteral("Can't load ") + file + QStringLiteral(". ") + QString::fromLatin1(c.why)))
            << err.toStdString();
    }
}

// The other readers give up in words of their own: those that say the
// picture is stored in a way they do not read are told as such, and any
// other words are passed on as the reason, never "no reason".
TEST(DecoderRefusals, EveryOtherReaderThatGivesUpIsRefusedSayingWhy)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        const char* file;
        QByteArray bytes;
        const char* why;
    } cases[] = {
        {"BMP, the whole one", "fine.bmp", bmp(1, 24, 0), nullptr},
        {"BMP of 0 planes (\"Invalid file format\")", "planes.bmp", bmp(0, 24, 0), undecodable},
        {"8-bit BMP in bit fields (\"Unsupported compression type\")", "fields.bmp", bmp(1, 8, 3), undecodable},
        {"PSD, the whole one", "fine.psd", psd(3, 3), nullptr},
        {"PSD of colour mode 255 (\"Unsupported color mode\")", "mode.psd", psd(3, 255), undecodable},
        {"PSD of 0 channels", "channels.psd", psd(0, 3), "Its decoder could not read it: Invalid number of channels"},
        {"GIF with a block of no known kind", "block.gif",
         QByteArray("GIF89a\x04\x00\x03\x00\x00\x00\x00\x00;", 15),
         "Its decoder could not read it: Invalid GIF block found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        kiv_test::write_file(file, c.bytes);
        bool loaded = false;
        const QString err = refusals_of(file, loaded);
        if (!c.why) {
            EXPECT_TRUE(loaded) << err.toStdString();
            continue;
        }
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(err.contains(QStringLiteral("Can't load ") + file + QStringLiteral(". ") + QString::fromLatin1(c.why)))
            << err.toStdString();
    }
}

// The person reads the refusal in the program's language: the decoder's
// sentence and the line around it.
TEST(DecoderRefusals, RefusalsAreInTheProgramsLanguage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("refused.tif");
    const struct {
        const char* language;
        int refusal; // in refusal_cases
        QString line;
    } cases[] = {
        {"de", 5, file + QStringLiteral(" kann nicht geladen werden. Die Bilddaten sind auf eine Art gespeichert, die "
                                        "dieses Programm nicht entschlüsseln kann.")},
        {"fr", 9, QStringLiteral("Impossible de charger ") + file +
                      QStringLiteral(". Le fichier s'arrête avant la fin de son en-tête.")},
        {"de", 0, file + QStringLiteral(" kann nicht geladen werden. Der Kopf der Datei ist beschädigt.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + ", " + refusal_cases[c.refusal].name);
        QTranslator translator;
        ASSERT_TRUE(translator.load(QStringLiteral(":/translations/toolkit_%1.qm").arg(QLatin1String(c.language))));
        QCoreApplication::installTranslator(&translator);
        kiv_test::write_file(file, refusal_cases[c.refusal].bytes());
        bool loaded = true;
        const QString err = refusals_of(file, loaded);
        QCoreApplication::removeTranslator(&translator);
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(err.contains(c.line)) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("Can't load"))) << err.toStdString();
    }
}

// The seconds a decode was given are written as the language of the line
// writes numbers: "0,3 Sekunden", not "0.3 Sekunden".
TEST(DecoderRefusals, NumbersAreWrittenAsTheProgramsLanguageWritesThem)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("waits.tif");
    kiv_test::write_file(file, packbits_palette(true).bytes());
    const struct {
        const char* language;
        QString line; // its number a pattern
    } cases[] = {
        {"de", QRegularExpression::escape(file + QStringLiteral(" kann nicht geladen werden. Der Decoder wurde nicht "
                                                                "innerhalb von ")) +
                   QStringLiteral("\\d+,\\d Sekunden fertig\\.")},
        {"fr", QRegularExpression::escape(QStringLiteral("Impossible de charger ") + file +
                                          QStringLiteral(". Son décodeur n'a pas fini en ")) +
                   QStringLiteral("\\d+,\\d secondes\\.")},
        {"en", QRegularExpression::escape(QStringLiteral("Can't load ") + file +
                                          QStringLiteral(". Its decoder did not finish within ")) +
                   QStringLiteral("\\d+\\.\\d seconds\\.")},
    };
    const QLocale before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // As the program's start sets them for its language.
        QTranslator translator;
        ASSERT_TRUE(translator.load(QStringLiteral(":/translations/toolkit_%1.qm").arg(QLatin1String(c.language))));
        QCoreApplication::installTranslator(&translator);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.language)));
        bool loaded = true;
        QString err;
        {
            const kiv_test::stuck_decoder stuck(300);
            err = refusals_of(file, loaded);
        }
        QCoreApplication::removeTranslator(&translator);
        QLocale::setDefault(before);
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(QRegularExpression(c.line).match(err).hasMatch()) << err.toStdString();
    }
}

// A 16 x 16 picture with a profile of 64 MB was refused as taking longer
// than 0.6 seconds, its limit being 37: the profile is larger than the
// program takes, and the child was stopped where it waited to send it.
TEST(DecoderRefusals, ProfileBeyondTheLargestIsRefusedForItsSize)
{
    QTemporaryDir dir;
    const char* const too_large = "Its colour profile of 64 MB is larger than this program takes.";
    {
        // Through the decoder as it is.
        tiff_entries t = kiv_test::plain_tiff(16, 16, 3, 8, 2);
        t.blocks["profile"] = QByteArray(64 << 20, '\x11');
        t.add(34675, 7, 64 << 20, "profile");
        const QString file = dir.filePath("profiled.tif");
        kiv_test::write_file(file, t.bytes());
        bool loaded = true;
        const QString err = refusals_of(file, loaded);
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(err.contains(QStringLiteral("Can't load ") + file + QStringLiteral(". ") + QLatin1String(too_large)))
            << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("took more than")) || err.contains(QStringLiteral("did not finish")))
            << err.toStdString();
    }
    {
        // A decoder of any format that sends such a profile: its header, then
        // the wait for it to be read.
        kiv::detail::isolated_header h{};
        std::memcpy(h.magic, kiv::detail::isolated_magic, 8);
        h.type = 1; // FIT_BITMAP
        h.bpp = 32;
        h.width = h.height = 16;
        h.icc_bytes = std::int64_t(64) << 20;
        h.line_bytes = h.pitch = 64;
        const QString header = dir.filePath("header"), program = dir.filePath("profile-decoder");
        kiv_test::write_file(header, QByteArray(reinterpret_cast<const char*>(&h), int(sizeof h)));
        kiv_test::write_file(program, "#!/bin/sh\ncat '" + header.toUtf8() + "'\nexec sleep 60\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("KIV_DECODER", program.toUtf8());
        FIBITMAP* bitmap = nullptr;
        std::string error;
        const auto status = kiv::decode_isolated(QByteArray(64, 'b'), QStringLiteral("x.psd"), bitmap, error);
        qunsetenv("KIV_DECODER");
        EXPECT_EQ(status, kiv::photo_decode_status::failed);
        EXPECT_EQ(bitmap, nullptr);
        EXPECT_EQ(error, too_large);
    }
}

// Every reason the loaders and the decoder give comes from one table of
// sentences, which the translation reads too: each, with words in its
// places, is told in German and French with the same words, and no other
// sentence of the table takes it for its own.
TEST(DecoderRefusals, EveryReasonIsToldInGermanAndFrench)
{
    const QStringList words = {QStringLiteral("17"), QStringLiteral("23"), QStringLiteral("31"), QStringLiteral("47")};
    for (const char* language : {"de", "fr"}) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(QStringLiteral(":/translations/toolkit_%1.qm").arg(QLatin1String(language))));
        QCoreApplication::installTranslator(&translator);
        for (int i = 0; i < int(kiv::load_reason::count); ++i) {
            const char* sentence = kiv::load_reason_sentence(kiv::load_reason(i));
            SCOPED_TRACE(std::string(language) + ": " + sentence);
            const std::string english = kiv::load_reason_text(
                kiv::load_reason(i), {words[0].toStdString(), words[1].toStdString(), words[2].toStdString(),
                                      words[3].toStdString()});
            QString expected = QCoreApplication::translate("kiv::load_refusal", sentence);
            for (const QString& word : words)
                if (expected.contains(QLatin1Char('%')))
                    expected = expected.arg(word);
            const QString told = kiv::translated_load_reason(QString::fromStdString(english));
            EXPECT_NE(told.toStdString(), english);
            EXPECT_EQ(told, expected);
        }
        QCoreApplication::removeTranslator(&translator);
    }
}
