#include "kiv/io/load_refusal.h"
#include <QCoreApplication>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <iostream>
#include <vector>

namespace kiv {

namespace {

const char* const context = "kiv::load_refusal";

// Every reason the loaders and the decoder give, "%1" … standing for the
// numbers and names they put in.
const char* const reasons[] = {
    QT_TRANSLATE_NOOP("kiv::load_refusal", "The file ends before its picture does."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "The file ends before its header does."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its header is damaged."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its header gives no picture size."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its header promises %1 x %2 pixels, more than any photo has."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its picture needs %1 MB, more than the %2 MB of memory available."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its tiles of %1 x %2 pixels are far larger than its picture of %3 x %4."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its picture data is stored in a way this program cannot decode."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its picture data is damaged."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "A strip of its picture has no data in the file."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "A tile of its picture has no data in the file."),
    QT_TRANSLATE_NOOP("kiv::load_refusal",
                      "A strip or tile of its picture decodes to more data than it holds, and a picture stored this way cannot be read whole."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its colour profile of %1 MB is larger than this program takes."),
    QT_TRANSLATE_NOOP("kiv::load_refusal",
                      "Its tags hold %1 MB of data, more than this program takes for a picture of %2 x %3 pixels."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its decoder gave no picture and no reason."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its decoding took longer than %1 seconds."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its decoder crashed or ran out of memory."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its decoder failed."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its decoder could not be started."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its decoder described a picture this program cannot take."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "The decoder program moravel-decoder was not found."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its pixels do not fit in memory."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "There is not enough memory to decode it."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "The pixels could not be stored (out of memory?)"),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its pixels could not be converted (out of memory?)"),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Unsupported bits per pixel %1"),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "The PNG decoder could not start."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "The JPEG decoder could not start."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Camera RAW decoding failed: %1"),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "It is a folder, not a file."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "It is not a regular file (a device or a pipe)."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "It holds %1 MB, more than the %2 MB this kind of file may have."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "It became shorter while it was read."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "It cannot be found (%1)."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "It cannot be examined (%1)."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "It cannot be opened (%1)."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "It cannot be read (%1)."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "The resource cannot be read."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "No file was named."),
};

struct known_reason {
    const char* text;
    QRegularExpression pattern; // the sentence with its numbers as groups
};

const std::vector<known_reason>& known_reasons()
{
    static const std::vector<known_reason> known = [] {
        std::vector<known_reason> list;
        const QRegularExpression marker(QStringLiteral("%\\d"));
        for (const char* text : reasons) {
            const QString sentence = QString::fromUtf8(text);
            QString pattern = QStringLiteral("^");
            int at = 0;
            for (auto m = marker.globalMatch(sentence); m.hasNext();) {
                const QRegularExpressionMatch found = m.next();
                pattern += QRegularExpression::escape(sentence.mid(at, found.capturedStart() - at)) +
                           QStringLiteral("(.+?)");
                at = found.capturedEnd();
            }
            pattern += QRegularExpression::escape(sentence.mid(at)) + QStringLiteral("$");
            list.push_back({text, QRegularExpression(pattern)});
        }
        return list;
    }();
    return known;
}

} // namespace

QString translated_load_reason(const QString& why)
{
    for (const known_reason& reason : known_reasons()) {
        const QRegularExpressionMatch m = reason.pattern.match(why);
        if (!m.hasMatch())
            continue;
        QString said = QCoreApplication::translate(context, reason.text);
        for (int i = 1; i <= m.lastCapturedIndex(); ++i)
            said = said.arg(m.captured(i));
        return said;
    }
    return why;
}

QString load_refusal_line(const QString& path, const std::string& why)
{
    const QString reason = translated_load_reason(QString::fromStdString(why));
    if (path.isEmpty())
        return QCoreApplication::translate("kiv::load_refusal", "Can't load image. %1").arg(reason);
    return QCoreApplication::translate("kiv::load_refusal", "Can't load %1. %2").arg(path, reason);
}

void tell_load_refusal(const QString& path, const std::string& why)
{
    std::cerr << load_refusal_line(path, why).toStdString() << std::endl;
}

QByteArray translated_decoder_messages(const QByteArray& messages, const QString& path)
{
    // The child names the file as it was given, or "image" for bytes.
    const QString start =
        QStringLiteral("Can't load ") + (path.isEmpty() ? QStringLiteral("image") : path) + QStringLiteral(". ");
    QStringList lines = QString::fromUtf8(messages).split(QLatin1Char('\n'));
    bool changed = false;
    for (QString& line : lines) {
        if (!line.startsWith(start))
            continue;
        const QString translated = load_refusal_line(path, line.mid(start.size()).toStdString());
        changed = changed || translated != line;
        line = translated;
    }
    return changed ? lines.join(QLatin1Char('\n')).toUtf8() : messages;
}

} // namespace kiv
