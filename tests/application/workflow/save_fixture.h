#pragma once
// A window with the Save panel and a keyed photo that exists on disk, in a
// folder of its own, for the saving, batch and deleting tests.
#include "support/event_wait.h"
#include "support/keying_photo.h"
#include "window/main_window.h"
#include "window/dialog_saving.h"
#include "kiv/widgets/button_dark.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstring>
#include <memory>

namespace kiv_test {

// Writes a small keyed photo (grey square on green) as a 32-bit PNG.
inline void write_photo(const QString& path, int w = 40, int h = 30)
{
    auto photo = subject_photo(w, h, QRect(w / 4, h / 4, w / 2, h / 2));
    photo.save(path, std::string(), 100, kiv::save_libraries::fpng, false, false, true);
}

inline void neutral_layers(MainWindow& window)
{
    const int w = window.engine().working_photo().width(), h = window.engine().working_photo().height();
    for (auto* layer : {&window.engine().brush_layer, &window.engine().stain_mask, &window.engine().polygon_layer}) {
        *layer = keying_members::image_w8(w, h, false);
        std::memset(layer->data, 127, static_cast<size_t>(w) * h);
    }
}

// The file names in a folder (hidden ones too), sorted.
inline QString names_in(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name).join(' ');
}

struct save_fixture {
    QTemporaryDir root;
    QVBoxLayout column;
    // The window starts from an empty store (it would reopen the last photo).
    bool store_cleared = [] {
        QSettings().clear();
        return true;
    }();
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();

    explicit save_fixture(bool with_photo = true)
    {
        // Every case starts from the default formats.
        window->settings.clear();
        QDir().mkpath(shoot());
        QDir().mkpath(out());
        window->workflow().save_folder = out() + "/";
        window->save_cell.build(&column);
        if (with_photo) {
            write_photo(shoot() + "/IMG_1.png");
            open(shoot() + "/IMG_1.png");
        }
    }
    QString shoot() const { return root.path() + "/shoot"; }
    QString out() const { return root.path() + "/out"; }
    void open(const QString& path)
    {
        window->workflow().load_photo(path, false, false, false);
        neutral_layers(*window);
        window->workflow().set_output_filename();
    }
    QString stem() const { return window->output_name_edit->text(); }
};

} // namespace kiv_test
