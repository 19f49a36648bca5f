// Filling the thumbnail strip for a folder of 50 photos that all have brush
// files, cold: the folder's brush files are read anew (one request to the
// metadata tool each) and the strip is rebuilt. The figure per photo is the
// "per_photo" counter (seconds per photo).
#include "window/main_window.h"
#include "workflow/brush_record.h"
#include "workflow/brush_write.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

constexpr int photos = 50;

struct strip_fixture {
    QTemporaryDir dir;
    MainWindow window;
    QScrollArea area;
    QWidget* row = new QWidget;
    strip_fixture()
    {
        // Each brush file: a 1500 x 1000 layer and a record with a 75 x 50 thumbnail.
        keying_members::image_w8 layer(1500, 1000, false);
        std::memset(layer.data, 127, static_cast<size_t>(layer.size));
        QImage thumbnail(75, 50, QImage::Format_ARGB32);
        thumbnail.fill(QColor(40, 160, 90));
        brush_settings s;
        s.thumbnail_png = png_bytes(thumbnail);
        const std::string text = hex_encode(make_brush_record(s).serialize(false));
        QImage photo(300, 200, QImage::Format_RGB32);
        photo.fill(Qt::green);
        for (int i = 0; i < photos; ++i) {
            const QString name = dir.path() + QStringLiteral("/IMG_%1").arg(i, 4, 10, QLatin1Char('0'));
            photo.save(name + ".jpg");
            write_brush_file(name + ".brush", layer, text);
        }
        area.setWidget(row);
        area.setWidgetResizable(true);
        window.thumbnail_layout = new QHBoxLayout(row);
        window.workflow().photo_path = dir.path() + "/IMG_0000.jpg";
    }
};

void strip_for_50_photos_cold(benchmark::State& state)
{
    static strip_fixture fixture;
    MainWindow& w = fixture.window;
    for (auto _ : state) {
        w.workflow().thumbnails.clear();
        w.workflow().thumbnails_folder.clear();
        w.workflow().load_thumbnails(w.workflow().photo_path);
        w.update_thumbnails();
        QCoreApplication::processEvents(); // the strip's old buttons go
    }
    if (w.workflow().thumbnails.size() != photos)
        state.SkipWithError("not every thumbnail was read");
    state.counters["per_photo"] =
        benchmark::Counter(static_cast<double>(photos), benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}
BENCHMARK(strip_for_50_photos_cold)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
