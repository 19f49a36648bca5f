#include "kiv/metadata/exif_tags.h"
#include "kiv/metadata/tag_failure.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>

namespace kiv {
namespace exiftool_data {

namespace {
const std::string_view forbidden_tag_names[] = {
#include "kiv/metadata/exiftool_forbidden_tags.inc"
};
} // namespace

const std::vector<std::string_view> forbidden_tags(std::begin(forbidden_tag_names), std::end(forbidden_tag_names));

const std::set<std::string_view> writable_file_extensions = {
    "360", "3g2", "3gp", "3gp2", "3gpp", "aax", "ai", "ait", "apng", "arq", "arw", "avif", "ciff", "cr2",
    "cr3", "crm", "crw", "cs1", "dcp", "dng", "dr4", "dvb", "eps", "eps2", "eps3", "epsf", "erf", "exif",
    "exv", "f4a", "f4b", "f4p", "f4v", "fff", "flif", "gif", "gpr", "hdp", "heic", "heif", "hif", "icc",
    "icm", "iiq", "ind", "indd", "indt", "insp", "j2k", "jng", "jp2", "jpe", "jpeg", "jpf", "jpg", "jpm",
    "jps", "jpx", "jxl", "jxr", "lrv", "m4a", "m4b", "m4p", "m4v", "mef", "mie", "mng", "mos", "mov",
    "mp4", "mpo", "mqv", "mrw", "nef", "nrw", "orf", "ori", "pbm", "pdf", "pef", "pgm", "png", "ppm",
    "ps", "ps2", "ps3", "psb", "psd", "psdt", "qt", "raf", "raw", "rw2", "rwl", "sr2", "srw", "thm",
    "tif", "tiff", "vrd", "wdp", "x3f", "xmp"};

const std::vector<std::string_view> filesystem_tags = {"FileAccessDate", "FileCreateDate", "FileModifyDate"};

} // namespace exiftool_data

namespace {

// The tool reads one argument per line: a line break (or a NUL, which would
// cut the request short) inside a path, tag or value would smuggle in
// arguments of its own.
bool fits_one_line(const QString& text)
{
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) && !text.contains(QChar(0));
}

// Absolute, so that no file name can start with "-" and be read as an option.
bool tool_path(const QString& path, QString* absolute, const char* function)
{
    if (path.isEmpty() || !fits_one_line(path)) {
        qWarning("%s: Refusing path with a line break or NUL: '%s'.", function,
                 qUtf8Printable(QString(path).replace(QLatin1Char('\n'), QLatin1String("\\n"))
                                    .replace(QLatin1Char('\r'), QLatin1String("\\r"))));
        return false;
    }
    *absolute = QFileInfo(path).absoluteFilePath();
    return true;
}

// The tags written in place into the file at an absolute path.
QString write_request(const QString& absolute, const exif_tag_map& tags)
{
    QString request = QLatin1Char('\n') + absolute + QLatin1String("\n-overwrite_original_in_place\n-m\n");
    for (const auto& tag : tags)
        request += QLatin1Char('-') + tag.first + QLatin1Char('=') + tag.second + QLatin1Char('\n');
    return request;
}

// Sends one request and waits for its answer; false when the tool failed or
// did not answer in time (why, when asked). The response is released either way.
bool run_request(const QString& request, QByteArray* answer, exif_error* why = nullptr)
{
    std::unique_ptr<exif_response> response(exiftool::start_task(request.toUtf8()));
    // The tool's worker ends a stuck tool and fails the request; this is the
    // last resort should the worker itself not come back.
    const qint64 ceiling = std::min<qint64>(exiftool::clock_limit_ms() + 10000, std::numeric_limits<int>::max());
    if (response->await(int(ceiling))) {
        *answer = response->get_data();
        return true;
    }
    exiftool::release_task(response.get());
    if (why)
        *why = response->failure();
    // A tool given up on (found stuck earlier) was not asked.
    if (response->failure() != exif_error::given_up)
        qWarning("%s: exiftool gave no answer to request %d.", Q_FUNC_INFO, response->id);
    return false;
}

// Whether the tool's answer to a write of one file says, in its own words,
// that the file holds the tags now: "1 image files updated", or "unchanged"
// when it held them already (a deleted tag that was not there). Anything
// else -- an error, "Nothing to do." (said on its error stream: the answer is
// then empty), or words that are not the tool's -- is no write.
bool says_file_written(const QString& answer)
{
    if (answer.contains(QLatin1String("files weren't updated due to errors")))
        return false;
    static const QRegularExpression done(QStringLiteral("^\\s*([1-9]\\d*) image files (updated|unchanged)\\s*$"),
                                         QRegularExpression::MultilineOption);
    return done.match(answer).hasMatch();
}

exif_tag_map parse_answer(const QByteArray& answer)
{
    QByteArray bytes = answer;
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    exif_tag_map tags;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // Only the first "=" separates: values may contain more of them.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).mid(1).trimmed();
        if (key.isEmpty())
            continue;
        tags[key] = line.mid(eq + 1).trimmed();
    }
    return tags;
}

} // namespace

exif_tag_map exiftool::read_tags(const QString& path, bool group_names, bool print, bool* ok)
{
    if (ok)
        *ok = false;
    QString absolute;
    if (!tool_path(path, &absolute, Q_FUNC_INFO))
        return {};
    exiftool_worker_init();

    QString request;
    if (group_names)
        request += QLatin1String("-G1\n");
    request += absolute + QLatin1Char('\n');
    QByteArray answer;
    if (!run_request(request, &answer))
        return {};
    exif_tag_map tags = parse_answer(answer);
    if (ok)
        *ok = true;
    if (print)
        qDebug() << path << tags;
    return tags;
}

exif_tag_map exiftool::read_specific_tags(const QString& path, const std::vector<QString>& tags, bool* ok)
{
    if (ok)
        *ok = false;
    QString absolute;
    if (!tool_path(path, &absolute, Q_FUNC_INFO))
        return {};
    QString request;
    for (const QString& tag : tags) {
        if (tag.isEmpty() || !fits_one_line(tag)) {
            qWarning("%s: Refusing empty tag name or one with a line break.", Q_FUNC_INFO);
            return {};
        }
        request += QLatin1Char('-') + tag + QLatin1Char('\n');
    }
    request += absolute + QLatin1Char('\n');
    exiftool_worker_init();

    QByteArray answer;
    if (!run_request(request, &answer))
        return {};
    if (ok)
        *ok = true;
    return parse_answer(answer);
}

bool exiftool::tags_may_be_written(const QString& path, const exif_tag_map& tags)
{
    QString absolute;
    if (!tool_path(path, &absolute, "kiv::exiftool::write_tags"))
        return false;
    for (const auto& tag : tags) {
        if (tag.first.isEmpty() || !fits_one_line(tag.first) || !fits_one_line(tag.second)) {
            qWarning("%s: Refusing to write into '%s': the name or value of tag '%s' is empty or holds a line break.",
                     "kiv::exiftool::write_tags", qUtf8Printable(absolute),
                     qUtf8Printable(QString(tag.first).replace(QLatin1Char('\n'), ' ')));
            return false;
        }
    }
    const QByteArray suffix = QFileInfo(absolute).suffix().toLower().toUtf8();
    if (!exiftool_data::writable_file_extensions.count(std::string_view(suffix.constData(), size_t(suffix.size())))) {
        qWarning("%s: exiftool cannot write tags into '%s' files: '%s'.", "kiv::exiftool::write_tags",
                 suffix.constData(), qUtf8Printable(absolute));
        return false;
    }
    return true;
}

bool exiftool::write_tags(const QString& path, const exif_tag_map& tags)
{
    if (!tags_may_be_written(path, tags)) {
        note_tag_failure(tag_failure::refused);
        return false;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    exiftool_worker_init();

    QByteArray answer;
    exif_error why = exif_error::tool_failed;
    if (!run_request(write_request(absolute, tags), &answer, &why)) {
        note_tag_failure(why == exif_error::tool_failed ? tag_failure::tool_failed : tag_failure::tool_stuck);
        return false;
    }
    const int nul = answer.indexOf('\0');
    if (nul >= 0)
        answer.truncate(nul);
    const QString text = QString::fromUtf8(answer);
    if (!says_file_written(text)) {
        qWarning("%s: Failed to execute command on '%s': '%s'.", Q_FUNC_INFO, qUtf8Printable(absolute),
                 qUtf8Printable(text));
        note_tag_failure(tag_failure::refused);
        return false;
    }
    return true;
}

void exiftool::prepare_writer(const exif_tag_map& tags)
{
    static std::atomic<bool> prepared{false};
    if (prepared.exchange(true))
        return;
    QTemporaryFile stub(QDir::tempPath() + QStringLiteral("/moravel-writer-XXXXXX.png"));
    stub.setAutoRemove(false);
    if (!stub.open())
        return;
    const QString path = stub.fileName();
    QImage grey(1, 1, QImage::Format_Grayscale8);
    grey.fill(128);
    const bool written = grey.save(&stub, "PNG");
    stub.close();

    exif_tag_map sample;
    for (const auto& tag : remove_nonwriteable_tags(tags, false))
        if (!tag.first.isEmpty() && fits_one_line(tag.first) && fits_one_line(tag.second))
            sample.insert(tag);
    sample[QStringLiteral("Orientation#")] = QStringLiteral("1");
    sample[QStringLiteral("ExifImageWidth")] = QStringLiteral("1");
    sample[QStringLiteral("ExifImageHeight")] = QStringLiteral("1");
    sample[QStringLiteral("Description")] = QStringLiteral("-");
    if (!written || !tags_may_be_written(path, sample)) {
        QFile::remove(path);
        return;
    }
    exiftool_worker_init();
    // Nobody waits for the answer, and the response is kept for the life of
    // the process (the tool's thread may still be signalling through it); the
    // picture goes when the answer comes, or when the tool fails or is shut down.
    exif_response* response = start_task(write_request(path, sample).toUtf8());
    QObject::connect(response, &exif_response::finished, response, [path] { QFile::remove(path); },
                     Qt::DirectConnection);
    if (response->is_ready() || response->has_failed())
        QFile::remove(path);
}

void exiftool::set_application_info(exif_tag_map& tags)
{
    const QString value =
        QStringLiteral("%1 - %2").arg(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    tags[QStringLiteral("Software")] = value;
    tags[QStringLiteral("CreatorTool")] = value;
}

bool exiftool::write_application_info_to_exif(const QString& path)
{
    exif_tag_map tags;
    set_application_info(tags);
    return write_tags(path, tags);
}

exif_tag_map exiftool::remove_nonwriteable_tags(const exif_tag_map& tags, bool keep_file_name_tags)
{
    static const std::vector<QString> look_tags = {
        "LookAmount", "LookGroup", "LookName", "LookParametersCameraProfile", "LookParametersConvertToGrayscale",
        "LookParametersLookTable", "LookParametersProcessVersion", "LookParametersToneCurvePV2012",
        "LookParametersToneCurvePV2012Blue", "LookParametersToneCurvePV2012Green",
        "LookParametersToneCurvePV2012Red", "LookParametersVersion", "LookSupportsAmount", "LookSupportsMonochrome",
        "LookSupportsOutputReferred", "LookUuid", "OverrideLookVignette"};
    // Writing these would rename or move the file.
    static const std::vector<QString> file_location_tags = {"FileName", "Directory"};
    // The source's picture layout: the tool would write it into a TIFF's
    // directory, whose picture then no longer reads (a photo turned upright
    // has its height for a width).
    static const std::vector<QString> layout_tags = {
        "SamplesPerPixel", "Compression",         "RowsPerStrip", "BitsPerSample", "ThumbnailLength",
        "ThumbnailOffset", "PhotoshopThumbnail",  "ImageWidth",   "ImageHeight",   "PhotometricInterpretation",
        "FillOrder",       "PlanarConfiguration", "Predictor",    "TileWidth",     "TileLength",
        "SubfileType",     "OldSubfileType"};

    exif_tag_map kept;
    for (const auto& tag : tags) {
        // The table is sorted by bytes, so a key is looked up rather than
        // every forbidden name tried against the map.
        const QByteArray key = tag.first.toUtf8();
        if (!std::binary_search(exiftool_data::forbidden_tags.begin(), exiftool_data::forbidden_tags.end(),
                                std::string_view(key.constData(), size_t(key.size()))))
            kept.insert(kept.end(), tag);
    }
    for (const QString& name : look_tags)
        kept.erase(name);
    if (!keep_file_name_tags)
        for (const QString& name : file_location_tags)
            kept.erase(name);
    for (const QString& name : layout_tags)
        kept.erase(name);
    return kept;
}

} // namespace kiv
