/*
 * Puts the reason a picture failed to load into the program's language and joins it to the file's
 * path. A reason arrives as an English sentence with its numbers already filled in, so it is
 * matched against patterns made from the load_reason sentences, and the numbers found go into the
 * translation. Messages from the decoder child take the same route line by line. The pattern list,
 * built on first use, is kept for later calls.
 */
#include "kiv/io/load_refusal.h"
#include "kiv/base/load_reasons.h"
#include <QCoreApplication>
#include <QList>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <iostream>
#include <vector>

namespace kiv {

namespace {

// Reason sentences are looked up under this context, the same one the calls further down spell
// out, so a translation filed under another is not found.
const char* const context = "kiv::load_refusal";

struct known_reason {
    // Kept as a bare pointer and used as the translation key, so the sentence must live as long as
    // the static list.
    const char* text;
    QRegularExpression pattern; // the sentence with its numbers as groups
};

const std::vector<known_reason>& known_reasons()
{
    static const std::vector<known_reason> known = [] {
        std::vector<known_reason> list;
        const QRegularExpression marker(QStringLiteral("%\\d"));
        for (int i = 0; i < int(load_reason::count); ++i) {
            const char* text = load_reason_sentence(load_reason(i));
            const QString sentence = QString::fromUtf8(text);
            QString pattern = QStringLiteral("^");
            int at = 0;
            for (auto m = marker.globalMatch(sentence); m.hasNext();) {
                const QRegularExpressionMatch found = m.next();
                // Escaping makes full stops and brackets match literally: a sentence "Needs %1
                // MB." would match "Needs 12 MB." and capture 12. Groups are numbered by position,
                // so markers must stand in rising order in a sentence.
                pattern += QRegularExpression::escape(sentence.mid(at, found.capturedStart() - at)) +
                           QStringLiteral("(.+?)");
                at = found.capturedEnd();
            }
            // The anchor at the end makes the last lazy group stretch up to the closing text
            // instead of stopping after one character.
            pattern += QRegularExpression::escape(sentence.mid(at)) + QStringLiteral("$");
            list.push_back({text, QRegularExpression(pattern)});
        }
        return list;
    }();
    return known;
}

// A number the sentences carry with a decimal point ("5.0" seconds), written
// as the program's language writes it; any other word as it is.
QString in_language(const QString& word)
{
    static const QRegularExpression decimal(QStringLiteral("^(\\d+)\\.(\\d+)$"));
    const QRegularExpressionMatch m = decimal.match(word);
    if (!m.hasMatch())
        return word;
    // With a decimal comma, "5.0" becomes "5,0"; "12" has no point and was returned above.
    return m.captured(1) + QLocale().decimalPoint() + m.captured(2);
}

} // namespace

QString translated_load_reason(const QString& why)
{
    // The first match wins, so the order of load_reason decides between sentences that could both
    // fit.
    for (const known_reason& reason : known_reasons()) {
        const QRegularExpressionMatch m = reason.pattern.match(why);
        if (!m.hasMatch())
            continue;
        // Without a translation this gives back the English text, markers included, and the
        // numbers are filled into that.
        QString said = QCoreApplication::translate(context, reason.text);
        for (int i = 1; i <= m.lastCapturedIndex(); ++i)
            said = said.arg(in_language(m.captured(i)));
        return said;
    }
    return why;
}

QString load_refusal_line(const QString& path, const std::string& why)
{
    const QString reason = translated_load_reason(QString::fromStdString(why));
    if (path.isEmpty())
        return QCoreApplication::translate("kiv::load_refusal", "Can't load image. %1").arg(reason);
    // Both values go in with one call, so a "%2" that is part of the path is not taken for a
    // marker.
    return QCoreApplication::translate("kiv::load_refusal", "Can't load %1. %2").arg(path, reason);
}

void tell_load_refusal(const QString& path, const std::string& why)
{
    std::cerr << load_refusal_line(path, why).toStdString() << std::endl;
}

QString stray_bytes_line(const QString& path)
{
    if (path.isEmpty())
        return QCoreApplication::translate("kiv::load_refusal",
                                           "Stray bytes follow the picture data of the image, so it may be damaged.");
    return QCoreApplication::translate("kiv::load_refusal",
                                       "Stray bytes follow the picture data of %1, so it may be damaged.")
        .arg(path);
}

void tell_stray_bytes(const QString& path)
{
    std::cerr << stray_bytes_line(path).toStdString() << std::endl;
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
        // Only the reason is passed on, as load_refusal_line writes the opening again in the
        // program's language.
        const QString translated = load_refusal_line(path, line.mid(start.size()).toStdString());
        changed = changed || translated != line;
        line = translated;
    }
    // Unchanged messages go back as the original bytes, since the trip through QString would
    // replace any that are not valid UTF-8.
    return changed ? lines.join(QLatin1Char('\n')).toUtf8() : messages;
}

} // namespace kiv
