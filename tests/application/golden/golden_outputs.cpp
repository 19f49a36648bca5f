// Writes a fixed set of the window's outputs into a folder: green-screen
// photos through every background type, view mode and output format, a run
// of edits, a brush file round trip and a folder batch. Two runs, or runs
// before and after a change that must not alter behaviour, are compared file
// by file with compare_outputs.
//
//   golden_outputs OUTPUT_FOLDER [WORK_FOLDER]
//
// The photos are saved in the work folder (default /tmp/moravel-golden-work,
// emptied first) so that the paths the window records in brush files are the
// same in every run; the results are then copied into OUTPUT_FOLDER.
#include "golden_window.h"
#include "support/message_box_recorder.h"
#include <QApplication>
#include <QColorSpace>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

QString work;
int failures = 0;

void fail(const QString& what)
{
    std::fprintf(stderr, "golden_outputs: %s\n", qPrintable(what));
    ++failures;
}

void check(bool ok, const QString& what)
{
    if (!ok)
        fail(what);
}

QString path(const QString& relative)
{
    const QString p = work + "/" + relative;
    QDir().mkpath(QFileInfo(p).absolutePath());
    return p;
}

// A grey, shaded subject with a darker hole on a slightly uneven green
// backdrop, and a few specks of dust: every keying stage has work to do.
QImage green_screen_photo(int w, int h)
{
    QImage photo(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - w / 2.0) / (w / 4.0), dy = (y - h / 2.0) / (h / 3.0);
            const bool subject = dx * dx + dy * dy < 1.0;
            const bool hole = subject && std::abs(dx) < 0.12 && std::abs(dy) < 0.12;
            const bool dust = !subject && (x * 7 + y * 13) % 97 == 0;
            if (hole)
                photo.setPixel(x, y, qRgb(30, 200, 40));
            else if (subject)
                photo.setPixel(x, y, qRgb(120 + x % 50, 110 + y % 60, 100 + (x + y) % 40));
            else if (dust)
                photo.setPixel(x, y, qRgb(90, 80, 70));
            else
                photo.setPixel(x, y, qRgb(10 + x % 20, 235 + y % 20, 20 + (x * y) % 15));
        }
    return photo;
}

QImage background_picture(int w, int h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, qRgb(40 + x * 200 / w, 60 + y * 150 / h, 180 - x * 100 / w));
    return picture;
}

bool save_image(QImage image, const QString& file, const char* format, const QColorSpace& space)
{
    if (space.isValid())
        image.setColorSpace(space);
    QImageWriter writer(file, format);
    if (QByteArray(format) == "JPEG")
        writer.setQuality(92);
    return writer.write(image);
}

// A 2x2x2 look that warms the picture.
void write_cube(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream s(&f);
    s << "TITLE \"warm\"\nLUT_3D_SIZE 2\n";
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                s << QString::number(0.08 + 0.92 * r, 'f', 4) << ' ' << QString::number(0.02 + 0.9 * g, 'f', 4) << ' '
                  << QString::number(0.0 + 0.8 * b, 'f', 4) << '\n';
}

struct photo_input {
    QString name; // short name in the output files
    QString file;
};

// The test photos: a PNG with an Adobe RGB profile, a JPEG with a Display P3
// profile that the camera turned (orientation 6).
std::vector<photo_input> write_inputs()
{
    const QImage photo = green_screen_photo(72, 54);
    const QString png = path("photos/green_screen.png"), jpg = path("photos/green_screen_turned.jpg");
    check(save_image(photo, png, "PNG", QColorSpace(QColorSpace::AdobeRgb)), "write " + png);
    check(save_image(photo.transformed(QTransform().rotate(-90)), jpg, "JPEG", QColorSpace(QColorSpace::DisplayP3)),
          "write " + jpg);
    const int tool = QProcess::execute("perl", {"/usr/bin/exiftool", "-q", "-overwrite_original", "-Orientation#=6", jpg});
    check(tool == 0, "exiftool orientation on " + jpg);
    check(save_image(background_picture(96, 64), path("inputs/background.png"), "PNG", QColorSpace()), "write background");
    write_cube(path("inputs/warm.cube"));
    return {{"png", png}, {"jpg", jpg}};
}

const char* const background_names[golden_window::background_types] = {"transparent", "white", "black", "picture"};
const char* const view_names[golden_window::view_modes] = {"photo", "mask", "background", "composite", "output"};

void render_view(golden_window& w, const QString& file)
{
    w.settle();
    check(w.view_image().save(path(file), "PNG"), "render " + file);
}

void save_into(golden_window& w, const QString& folder)
{
    QDir().mkpath(work + "/" + folder);
    w.set_output_folder(work + "/" + folder);
    w.settle();
    check(w.save(), "save into " + folder);
    check(!QDir(work + "/" + folder).isEmpty(), "nothing saved into " + folder);
}

void set_background(golden_window& w, int type)
{
    if (type == 3)
        check(w.load_background(work + "/inputs/background.png"), "load background picture");
    w.background_type(type);
}

// Each photo through each background type: the saved files in every format
// and what each view mode shows.
void backgrounds_and_views(golden_window& w, const std::vector<photo_input>& photos)
{
    for (const photo_input& p : photos) {
        check(w.open_photo(p.file), "open " + p.file);
        w.key_green();
        for (int type = 0; type < golden_window::background_types; ++type) {
            set_background(w, type);
            const QString name = p.name + "_" + background_names[type];
            save_into(w, "saves/" + name);
            for (int mode = 0; mode < golden_window::view_modes; ++mode) {
                w.view_mode(mode);
                render_view(w, QString("views/%1_%2.png").arg(name, view_names[mode]));
            }
            w.view_mode(3);
        }
    }
}

// Edits one after another on the PNG photo over the picture background; after
// each, the saved files and the composite view.
void edits(golden_window& w, const photo_input& photo)
{
    check(w.open_photo(photo.file), "open " + photo.file);
    w.key_green();
    set_background(w, 3);
    w.view_mode(3);
    const std::vector<std::pair<QString, std::function<void()>>> steps = {
        {"brush_keep", [&] { w.brush_stroke(QRectF(0.05, 0.05, 0.15, 0.2), 255); }},
        {"brush_remove", [&] { w.brush_stroke(QRectF(0.45, 0.3, 0.1, 0.1), 0); }},
        {"polygon_add", [&] { w.polygon(QPolygonF({{0.7, 0.7}, {0.95, 0.75}, {0.85, 0.95}}), true); }},
        {"polygon_remove", [&] { w.polygon(QPolygonF({{0.3, 0.6}, {0.4, 0.6}, {0.4, 0.7}, {0.3, 0.7}}), false); }},
        {"stains", [&] { w.stain_removal(20, 30); }},
        {"enlarge_blur", [&] { w.enlarge_blur("2", "3"); }},
        {"recover_colors", [&] { w.recover_colors(60); }},
        {"desaturate_key", [&] { w.desaturate_key(70); }},
        {"look", [&] { check(w.look(work + "/inputs/warm.cube", 600), "load look"); }},
        {"shadow", [&] { w.shadow(true, "70", "6", "4"); }},
        {"rotation", [&] { w.rotation(4500); }},
        {"crop", [&] { w.crop(QRectF(0.1, 0.08, 0.8, 0.85)); }},
    };
    int n = 0;
    for (const auto& step : steps) {
        step.second();
        const QString name = QString("%1_%2").arg(++n, 2, 10, QChar('0')).arg(step.first);
        save_into(w, "edits/" + name);
        render_view(w, "edits/" + name + "_composite_view.png");
    }
    for (int mode = 0; mode < golden_window::view_modes; ++mode) {
        w.view_mode(mode);
        render_view(w, QString("views/edited_%1.png").arg(view_names[mode]));
    }
    w.view_mode(3);
}

void fresh_settings()
{
    QSettings s;
    s.clear();
    // Every save writes all four formats.
    for (const char* key : {"settings_format_png", "settings_format_tiff", "settings_format_jpeg", "settings_format_bmp"})
        s.setValue(key, true);
    s.sync();
}

void copy_tree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        check(QFile::copy(file, target), "copy " + file);
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// A save of a photo without a colour profile embeds one that Little CMS makes
// with the wall clock's date in its header. The program runs itself again with
// the wall clock held still (timers keep the real monotonic clock), so such
// files are the same in every run. Without libfaketime (or under a sanitizer,
// whose runtime must load first) it runs as it is and says so.
void hold_the_wall_clock(char** argv)
{
    if (qEnvironmentVariableIsSet("GOLDEN_OUTPUTS_FIXED_CLOCK"))
        return;
    const char* library = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";
    if (sanitized || access(library, R_OK) != 0) {
        std::fprintf(stderr, "golden_outputs: no fixed clock (libfaketime); embedded profile dates will differ between runs\n");
        return;
    }
    QByteArray preload = library;
    if (!qEnvironmentVariableIsEmpty("LD_PRELOAD"))
        preload += ":" + qgetenv("LD_PRELOAD");
    setenv("LD_PRELOAD", preload.constData(), 1);
    setenv("FAKETIME", "2020-01-01 00:00:00", 1);
    setenv("DONT_FAKE_MONOTONIC", "1", 1);
    setenv("GOLDEN_OUTPUTS_FIXED_CLOCK", "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("golden_outputs: running again with a fixed clock");
}

} // namespace

int main(int argc, char** argv)
{
    hold_the_wall_clock(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Norvath");
    QCoreApplication::setApplicationName("Moravel");
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: golden_outputs OUTPUT_FOLDER [WORK_FOLDER]\n");
        return 2;
    }
    const QString out = QDir(args[1]).absolutePath();
    work = args.size() > 2 ? QDir(args[2]).absolutePath() : QStringLiteral("/tmp/moravel-golden-work");
    // The work folder is this program's own (it carries a mark): emptied and
    // made anew. The output folder must be new or empty.
    const QString mark = work + "/.golden_work";
    if (QDir(work).exists() && !QDir(work).isEmpty() && !QFileInfo::exists(mark)) {
        std::fprintf(stderr, "golden_outputs: %s is not empty and not a work folder of this program\n", qPrintable(work));
        return 2;
    }
    if (QDir(out).exists() && !QDir(out).isEmpty()) {
        std::fprintf(stderr, "golden_outputs: %s is not empty\n", qPrintable(out));
        return 2;
    }
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    QFile(mark).open(QIODevice::WriteOnly);
    QDir().mkpath(out);
    QTemporaryDir settings_dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir.path());
    message_box_recorder boxes(QMessageBox::Ok);

    const std::vector<photo_input> photos = write_inputs();
    // The folder batch's photos: two of the test photos and a third, one of
    // them with a brush file.
    QDir().mkpath(work + "/batch");
    QFile::copy(photos[0].file, work + "/batch/a.png");
    QFile::copy(photos[1].file, work + "/batch/b.jpg");
    save_image(green_screen_photo(60, 40), work + "/batch/c.png", "PNG", QColorSpace());

    {
        fresh_settings();
        golden_window w;
        backgrounds_and_views(w, photos);
        edits(w, photos[0]);
        // The brush file the photo's folder keeps for it.
        check(w.save_brush(work + "/photos/green_screen.brush"), "save brush");
        // A brush for one photo of the batch.
        check(w.open_photo(work + "/batch/a.png"), "open batch photo");
        w.brush_stroke(QRectF(0.0, 0.0, 0.3, 0.3), 255);
        w.polygon(QPolygonF({{0.6, 0.1}, {0.9, 0.1}, {0.9, 0.4}}), false);
        check(w.save_brush(work + "/batch/a.brush"), "save batch brush");
    }
    {
        // The round trip: a fresh window opens the photo with its brush file.
        fresh_settings();
        golden_window w;
        check(w.open_photo(photos[0].file), "reopen " + photos[0].file);
        check(w.load_brush(work + "/photos/green_screen.brush"), "load brush");
        save_into(w, "brush_round_trip");
        render_view(w, "brush_round_trip/composite_view.png");
    }
    {
        // A theme: its background and look applied together.
        fresh_settings();
        golden_window w;
        check(w.open_photo(photos[0].file), "open for theme");
        w.key_green();
        check(w.apply_theme(work + "/inputs/background.png", work + "/inputs/warm.cube"), "apply theme");
        w.background_type(3);
        save_into(w, "saves/png_theme");
        for (int mode : {3, 4}) {
            w.view_mode(mode);
            render_view(w, QString("views/png_theme_%1.png").arg(view_names[mode]));
        }
    }
    {
        fresh_settings();
        golden_window w;
        check(w.open_photo(work + "/batch/a.png"), "open batch");
        w.key_green();
        w.set_output_folder(work + "/batch_out");
        QDir().mkpath(work + "/batch_out");
        check(w.save_folder(), "folder batch");
    }
    QFile::remove(mark);
    copy_tree(work, out);
    QFile(mark).open(QIODevice::WriteOnly);
    return failures == 0 ? 0 : 1;
}
