// Every text the sources pass through tr() has a German and a French
// translation: lupdate lists the texts of the sources as they are now, and each
// one must be translated, with the same placeholders, in the committed files.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <map>
#include <tuple>

namespace {

// Identifies a message in both the fresh listing and the committed file. The same source text in
// another context, or with another note, is a separate message that needs its own translation.
struct message_key {
    QString context;
    QString source;
    QString comment; // the disambiguation note, part of the key
    // Orders the keys for std::map. All three fields must take part, or messages that differ only
    // in the one left out would merge into one entry.
    bool operator<(const message_key& o) const
    {
        return std::tie(context, source, comment) < std::tie(o.context, o.source, o.comment);
    }
};

struct translation {
    QString text;
    QString type; // "", "unfinished", "obsolete" or "vanished"
};

// The messages of a .ts file; an empty map with `error` set when it cannot be read.
std::map<message_key, translation> read_ts(const QString& path, QString& error)
{
    std::map<message_key, translation> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot open " + path;
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    message_key key;
    translation value;
    // The context, key and value carry over from one element to the next: a context's name applies
    // to the messages after it, and a message is stored once its translation element is reached.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // Starts afresh, so a message without a note does not inherit the previous one's.
            key = {context, QString(), QString()};
            value = {};
        } else if (name == QLatin1String("source")) {
            key.source = xml.readElementText();
        } else if (name == QLatin1String("comment")) {
            key.comment = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            // Read before the text, because readElementText() moves the reader on to the end tag,
            // where the attributes are gone.
            value.type = xml.attributes().value(QLatin1String("type")).toString();
            // Plural forms sit in child elements, which the default behaviour would report as an
            // error; here their texts are joined.
            value.text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            messages[key] = value;
        }
    }
    // Messages read before the error are still returned, so callers must look at `error` before
    // they use the map.
    if (xml.hasError())
        error = path + ": " + xml.errorString();
    return messages;
}

QSet<QString> placeholders(const QString& text)
{
    // Matches a percent sign and digits only: "%1 of %2" gives %1 and %2, while "%n" gives
    // nothing.
    static const QRegularExpression marker(QStringLiteral("%(\\d+)"));
    // A set, so a translation may reorder or repeat its markers: "%2: %1" matches "%1 %2".
    QSet<QString> found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured(0));
    return found;
}

QString describe(const message_key& k)
{
    // Works on a copy, since replace() changes its string in place. Line breaks are shown as \n to
    // keep each message on one line of the report.
    QString line = k.context + " | \"" + QString(k.source).replace('\n', "\\n") + "\"";
    if (!k.comment.isEmpty())
        line += " (" + k.comment + ")";
    return line;
}

TEST(translations, every_source_text_is_translated)
{
    const QString root = qEnvironmentVariable("KIV_TEST_SOURCE_DIR");
    ASSERT_FALSE(root.isEmpty()) << "KIV_TEST_SOURCE_DIR is not set";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());

    struct cas {
        const char* sources;   // folder lupdate scans
        const char* committed; // translation file under resources/translations/
    };
    const cas cases[] = {
        {"application", "de.ts"},
        {"application", "fr.ts"},
        {"kiv_toolkit", "toolkit_de.ts"},
        {"kiv_toolkit", "toolkit_fr.ts"},
    };
    // Two languages share each folder, so keeping the listing makes lupdate run twice rather than
    // four times.
    std::map<QString, std::map<message_key, translation>> extracted; // per source folder
    for (const cas& c : cases) {
        SCOPED_TRACE(c.committed);
        const QString folder = QString::fromLatin1(c.sources);
        if (!extracted.count(folder)) {
            const QString listing = scratch.filePath(folder + ".ts");
            QProcess lupdate;
            // Puts error output into the same stream, so that readAll() below shows it when
            // lupdate fails.
            lupdate.setProcessChannelMode(QProcess::MergedChannels);
            // Writes to a new file in the scratch folder; the committed translations are only
            // read.
            lupdate.start(QString::fromLocal8Bit(KIV_LUPDATE), {"-silent", "-locations", "none", "-no-obsolete",
                                                         QDir(root).filePath(folder), "-ts", listing});
            ASSERT_TRUE(lupdate.waitForStarted(60000)) << lupdate.errorString().toStdString();
            ASSERT_TRUE(lupdate.waitForFinished(300000)) << "lupdate did not finish";
            // Checked first because the exit code means nothing after a crash.
            ASSERT_EQ(lupdate.exitStatus(), QProcess::NormalExit);
            ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();
            QString error;
            extracted[folder] = read_ts(listing, error);
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            // Guards the check itself: lupdate found the sources' texts.
            ASSERT_GT(extracted[folder].size(), 20u) << "lupdate found almost nothing in " << c.sources;
        }

        QString error;
        const auto committed =
            read_ts(QDir(root).filePath(QStringLiteral("resources/translations/") + c.committed), error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();

        // Collected rather than reported one by one, so a single run lists all the gaps of a file.
        QStringList missing, broken;
        // Walks the texts of the sources only; a committed entry that no source uses any more is
        // not reported.
        for (const auto& entry : extracted[folder]) {
            const auto found = committed.find(entry.first);
            // Any type counts as missing, so an "unfinished" entry fails even when it has text.
            if (found == committed.end() || found->second.text.isEmpty() || !found->second.type.isEmpty()) {
                missing << describe(entry.first);
                continue;
            }
            // A dropped or extra %n would lose a value or print the marker.
            if (placeholders(found->second.text) != placeholders(entry.first.source))
                broken << describe(entry.first) + " -> \"" + QString(found->second.text).replace('\n', "\\n") + "\"";
        }
        // Not fatal, so the remaining files are still checked.
        EXPECT_TRUE(missing.isEmpty()) << missing.size() << " text(s) of " << c.sources << " lack a translation in "
                                       << c.committed << ":\n  " << missing.join("\n  ").toStdString();
        EXPECT_TRUE(broken.isEmpty()) << "translations in " << c.committed
                                      << " whose %n placeholders differ from the source:\n  "
                                      << broken.join("\n  ").toStdString();
    }
}

} // namespace
