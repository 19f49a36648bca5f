// Memory over a long tethered session: distinct photos arrive one after the
// other in the watched folder with "Detect Newcomer" and "Auto Save" (on
// loading) on, as a camera's software drops them, each loaded, keyed and saved
// before the next one lands. The program is set up as the real one is
// (application log installed, the window shown). After a warm-up of 20 photos
// it reads, every ten photos, the process's resident memory and the heap
// (mallinfo2: bytes in use, and bytes taken from the system), prints them,
// and reports their growth per photo as the slope of a least-squares line:
//   rss_per_photo, heap_per_photo, extent_per_photo   bytes per photo
//   heap_per_photo_late, rss_per_photo_late   the same over the second half of the readings
//   rss_trimmed_per_photo   resident memory right after malloc_trim(0) at each reading
//   thumbnail_bytes         pixel bytes of one strip thumbnail (the mean)
//   strip_buttons           buttons in the strip at the end
// Arguments: photo width, height, number of photos, trim (1: malloc_trim at
// each reading), log (1: the log window stays open, as when the photographer
// watches it). The photos are made before the session; the window's timer
// lines go to the terminal (grep for "memory after" and the table).
#include "kiv/image/image_unified.h"
#include "kiv/ui/application_log.h"
#include "window/main_window.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

int64_t resident_bytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

int64_t heap_extent()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.arena + info.hblkhd);
}

int64_t heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

// A grainy subject on the green backdrop; its place and colour follow the seed,
// so no two photos are alike.
void write_capture(const QString& path, int width, int height, unsigned seed)
{
    keying_members::image_photo img(width, height, false);
    std::mt19937 rng(seed);
    const int left = width / 8 + static_cast<int>(rng() % static_cast<unsigned>(width / 4 + 1));
    const int top = height / 8 + static_cast<int>(rng() % static_cast<unsigned>(height / 4 + 1));
    const uint32_t subject = 0xff000000u | (rng() & 0x7f7f7fu);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<kiv::pixel_argb*>(img.data_row(y));
        for (int x = 0; x < width; ++x) {
            const bool in = x > left && x < left + width / 2 && y > top && y < top + 5 * height / 8;
            row[x] = in ? subject + (rng() & 0x0f0f0fu) : 0xff10f020u | (rng() & 0x030303u);
        }
    }
    img.image_freeimage::save(path, 90, kiv::save_libraries::freeimage);
}

// The slope of y over x, from the reading at `first` on.
double slope(const std::vector<double>& x, const std::vector<double>& y, size_t first = 0)
{
    const double n = static_cast<double>(x.size() - first);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = first; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double d = n * sxx - sx * sx;
    return d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

bool wait_until(const std::function<bool()>& done, int limit_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

void watched_folder_session(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int photos = static_cast<int>(state.range(2));
    const int warm_up = 20;

    QTemporaryDir root;
    const QString shoot = root.path() + "/shoot", staging = root.path() + "/staging", out = root.path() + "/out";
    for (const QString& folder : {shoot, staging, out})
        QDir().mkpath(folder);
    QStringList names;
    for (int i = 0; i <= photos; ++i) {
        names << QString("shot_%1").arg(i, 5, 10, QChar('0'));
        write_capture(staging + "/" + names.back() + ".jpg", width, height, 1000u + static_cast<unsigned>(i));
    }

    for (auto _ : state) {
        MainWindow window;
        window.show();
        window.settings.setValue("auto_save_only_when_loading", true);
        window.workflow().save_folder = out + "/";
        window.toggle_auto_save->setChecked(true);
        window.toggle_detect_newcomer->setChecked(true);
        if (state.range(4))
            kiv::application_log::instance()->open_log_window();
        // The photographer opens the first photo of the shoot folder.
        QFile::rename(staging + "/" + names[0] + ".jpg", shoot + "/" + names[0] + ".jpg");
        window.workflow().load_photo(shoot + "/" + names[0] + ".jpg", true, true, true);

        std::vector<double> at, rss, heap, trimmed, extent;
        for (int i = 1; i <= photos; ++i) {
            const QString name = names[i] + ".jpg";
            QFile::rename(staging + "/" + name, shoot + "/" + name);
            const QString output = out + "/" + names[i] + "_mv_transparent_background.png";
            if (!wait_until([&] { return QFileInfo::exists(output) && !window.workflow().is_busy_newcomer_queue; },
                            120000)) {
                state.SkipWithError(("not saved: " + output).toStdString().c_str());
                return;
            }
            if (i >= warm_up && i % 10 == 0) {
                // Let the strip's old buttons go before reading.
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                at.push_back(i);
                rss.push_back(static_cast<double>(resident_bytes()));
                heap.push_back(static_cast<double>(heap_in_use()));
                extent.push_back(static_cast<double>(heap_extent()));
                if (state.range(3)) {
                    malloc_trim(0);
                    trimmed.push_back(static_cast<double>(resident_bytes()));
                }
            }
        }
        for (size_t k = 0; k < at.size(); ++k)
            std::fprintf(stderr, "memory after %4.0f photos: resident %8.2f MiB, heap in use %8.2f MiB, heap extent %8.2f MiB\n",
                         at[k], rss[k] / 1048576.0, heap[k] / 1048576.0, extent[k] / 1048576.0);
        state.counters["rss_per_photo"] = slope(at, rss);
        state.counters["heap_per_photo"] = slope(at, heap);
        // The second half alone: what a long session goes on adding.
        state.counters["heap_per_photo_late"] = slope(at, heap, at.size() / 2);
        state.counters["rss_per_photo_late"] = slope(at, rss, at.size() / 2);
        state.counters["extent_per_photo"] = slope(at, extent);
        if (!trimmed.empty())
            state.counters["rss_trimmed_per_photo"] = slope(at, trimmed);
        double thumbnail_bytes = 0;
        for (const auto& entry : window.workflow().thumbnails)
            thumbnail_bytes += static_cast<double>(entry.second.sizeInBytes());
        state.counters["thumbnail_bytes"] = thumbnail_bytes / std::max<size_t>(1, window.workflow().thumbnails.size());
        state.counters["strip_buttons"] = window.thumbnail_layout ? window.thumbnail_layout->count() : 0;
    }
}

} // namespace

// 6 MP and 0.06 MP photos: whether the growth follows the photo count or the
// pixels. With the log window open the window keeps its text, which stops
// growing after about 400 photos.
BENCHMARK(watched_folder_session)
    ->Args({3000, 2000, 300, 0, 0})
    ->Args({3000, 2000, 300, 1, 0})
    ->Args({300, 200, 300, 0, 0})
    ->Args({300, 200, 600, 0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settings_dir; // the user's own settings stay untouched
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir.path());
    QApplication app(argc, argv);
    // As the program does: everything printed is also kept for the log window.
    kiv::application_log::init(&app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
