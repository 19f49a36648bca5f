#include "kiv/metadata/exiftool.h"
#include "support/event_wait.h"
#include "support/hostile_fixtures.h"
#include "kiv/widgets/button.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/widget_fold.h"
#include "window/main_window.h"
#include "window/theme_list.h"
#include "window/widget_theme.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>

namespace {

// A real window, built on a cleared settings store (with the given stored
// themes); the theme panel reads the background and look path fields.
struct theme_window {
    std::unique_ptr<MainWindow> window;

    explicit theme_window(const QVariant& stored = QVariant())
    {
        {
            QSettings s;
            s.clear();
            if (stored.isValid())
                s.setValue("themes", stored);
        }
        window = std::make_unique<MainWindow>();
    }
    QLineEdit& background_edit() { return *window->background_path_edit; }
    QLineEdit& lut_edit() { return *window->lut_path_edit; }

    MainWindow* operator->() { return window.get(); }

    std::vector<widget_theme*> tiles() const
    {
        std::vector<widget_theme*> out;
        for (int i = 0; i < window->themes.row()->count(); ++i)
            if (auto* t = qobject_cast<widget_theme*>(window->themes.row()->itemAt(i)->widget()))
                out.push_back(t);
        return out;
    }
    QString stored() { return window->settings.value("themes").toString(); }

    // Shows the window and waits until the tiles in view have built their
    // buttons, as they do when first painted.
    bool show_tiles(int count)
    {
        window->resize(1300, 900);
        window->show();
        // The theme panel lies low in the panel column: scrolled into view.
        for (QWidget* p = window->themes.fold()->parentWidget(); p; p = p->parentWidget())
            if (auto* column = qobject_cast<QScrollArea*>(p)) {
                column->ensureWidgetVisible(window->themes.fold());
                break;
            }
        return kiv_test::wait_for([this, count] {
            const auto all = tiles();
            return int(all.size()) >= count &&
                   std::all_of(all.begin(), all.begin() + count,
                               [](widget_theme* t) { return t->apply_button && t->apply_button->isVisible(); });
        });
    }

    kiv::button_dark* create_button() const
    {
        for (auto* b : window->themes.fold()->findChildren<kiv::button_dark*>())
            if (b->toolTip().startsWith("Create a new theme"))
                return b;
        return nullptr;
    }
};

const QString two_themes = "[\n"
                           "    {\n"
                           "        \"background\": \"/backs/studio grey.jpg\",\n"
                           "        \"lut\": \"/looks/warm.cube\"\n"
                           "    },\n"
                           "    {\n"
                           "        \"background\": \"\",\n"
                           "        \"lut\": \"/looks/\u00e9t\u00e9.3dl\"\n"
                           "    }\n"
                           "]\n";

} // namespace

TEST(theme_list, writes_the_indented_array_and_reads_it_back)
{
    const std::vector<theme_entry> list = {{"/backs/studio grey.jpg", "/looks/warm.cube"},
                                           {"", QString::fromUtf8("/looks/\u00e9t\u00e9.3dl")}};
    EXPECT_EQ(themes_to_json(list), two_themes);
    EXPECT_EQ(themes_to_json({}), "[\n]\n");

    std::vector<theme_entry> read;
    QString problem;
    ASSERT_TRUE(themes_from_json(two_themes, read, problem));
    ASSERT_EQ(read.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read[i].background, list[i].background);
        EXPECT_EQ(read[i].lut, list[i].lut);
    }
}

TEST(theme_list, every_path_reads_back_unchanged)
{
    // Qt's writer escapes tabs and control characters in ways the reader
    // did not decode: such paths came back as other paths.
    const QString paths[] = {QString("/backs/a\tb.jpg"),       QString("/backs/") + QChar(1) + "x.png",
                             QString("/backs/") + QChar(0x0b), QString("/backs/\\t and \\u0041.jpg"),
                             QString("/q\"uote'\\/.cube"),      QString("/line\nfeed\r\b\f.3dl"),
                             QString::fromUtf8("/\u00e9t\u00e9/\u65e5.jpg")};
    for (const QString& p : paths) {
        std::vector<theme_entry> read;
        QString problem;
        ASSERT_TRUE(themes_from_json(themes_to_json({{p, p}}), read, problem)) << p.toStdString();
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].background, p) << p.toStdString();
        EXPECT_EQ(read[0].lut, p) << p.toStdString();
    }
    // The lists the fuzzer found: read, written and read again the same.
    for (const char* name : {"theme_list_control_character_in_path.json", "theme_list_tab_in_path.json"}) {
        std::vector<theme_entry> first, again;
        QString problem;
        const QByteArray bytes = kiv_test::damaged_fixture(name);
        ASSERT_TRUE(themes_from_json(QString::fromUtf8(bytes.constData(), bytes.size()), first, problem)) << name;
        ASSERT_TRUE(themes_from_json(themes_to_json(first), again, problem)) << name;
        ASSERT_EQ(again.size(), first.size()) << name;
        for (size_t i = 0; i < first.size(); ++i)
            EXPECT_TRUE(again[i].background == first[i].background && again[i].lut == first[i].lut) << name;
    }
}

TEST(theme_list, reads_the_first_members_and_rejects_damaged_text)
{
    const struct {
        const char* text;
        bool ok;
        const char* background;
        const char* lut;
    } cases[] = {
        {"[{\"lut\":\"a\",\"x\":1,\"background\":\"b\"}]", true, "b", "a"},
        {"[{\"background\":\"first\",\"background\":\"second\",\"lut\":\"l\"}]", true, "first", "l"},
        {"[{\"lut\":\"only\"}]", true, "", "only"},
        {"[{\"background\":\"b\",\"lut\":\"l\",\"lut\":5}]", true, "b", "l"},
        {"not json at all", false, "", ""},
        {"", false, "", ""},
        {"{\"background\":\"b\",\"lut\":\"l\"}", false, "", ""},
        {"[{\"background\":\"b\",\"lut\":\"l\"}, 3]", false, "", ""},
        {"[{\"background\":5,\"lut\":\"l\"}]", false, "", ""},
        {"[{\"background\":\"b\",\"lut\":[\"l\"]}]", false, "", ""},
        {"[\"b\"]", false, "", ""},
    };
    for (const auto& c : cases) {
        std::vector<theme_entry> read = {{"stale", "stale"}};
        QString problem;
        EXPECT_EQ(themes_from_json(c.text, read, problem), c.ok) << c.text;
        if (c.ok) {
            ASSERT_EQ(read.size(), 1u) << c.text;
            EXPECT_EQ(read[0].background, c.background) << c.text;
            EXPECT_EQ(read[0].lut, c.lut) << c.text;
        } else {
            EXPECT_TRUE(read.empty()) << c.text;
            EXPECT_FALSE(problem.isEmpty()) << c.text;
        }
    }
}

TEST(themes, stored_list_becomes_tiles_without_being_written_back)
{
    theme_window w(two_themes);
    const auto tiles = w.tiles();
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0]->background_path, "/backs/studio grey.jpg");
    EXPECT_EQ(tiles[0]->lut_path, "/looks/warm.cube");
    EXPECT_EQ(tiles[1]->background_path, "");
    EXPECT_EQ(tiles[1]->lut_path, QString::fromUtf8("/looks/\u00e9t\u00e9.3dl"));
    // Nothing is decoded before a tile is shown; then unreadable or missing
    // backgrounds give the black preview.
    for (auto* t : tiles)
        EXPECT_TRUE(t->preview.isNull());
    for (auto* t : tiles) {
        EXPECT_EQ(t->preview_image().size(), QSize(75, 50));
        EXPECT_EQ(t->preview_image().pixel(37, 25), 0xFF000000u);
    }
    EXPECT_EQ(w.stored(), two_themes);
}

namespace {
QStringList warnings;
void keep_warning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        warnings << text;
}
} // namespace

TEST(themes, damaged_stored_value_is_logged_and_left_alone)
{
    const QVariant cases[] = {QString("{not json"), QString("{\"background\":\"b\"}"),
                              QString("[{\"background\":1,\"lut\":\"l\"}]"), QString("[[]]")};
    for (const QVariant& stored : cases) {
        warnings.clear();
        QtMessageHandler previous = qInstallMessageHandler(keep_warning);
        theme_window w(stored);
        qInstallMessageHandler(previous);
        EXPECT_TRUE(w.tiles().empty()) << stored.toString().toStdString();
        EXPECT_EQ(w.stored(), stored.toString());
        EXPECT_TRUE(warnings.join("\n").contains("themes")) << stored.toString().toStdString();
    }
}

TEST(themes, create_update_and_delete_store_the_strip)
{
    QTemporaryDir dir;
    QImage red(60, 20, QImage::Format_ARGB32);
    red.fill(0xFFFF0000u);
    const QString red_path = dir.filePath("red.png");
    ASSERT_TRUE(red.save(red_path));

    theme_window w;
    EXPECT_TRUE(w.tiles().empty());
    w.background_edit().setText(red_path);
    w.lut_edit().setText("/looks/cold.cube");
    ASSERT_NE(w.create_button(), nullptr);
    w.create_button()->click();
    ASSERT_EQ(w.tiles().size(), 1u);
    EXPECT_EQ(w.stored(), themes_to_json({{red_path, "/looks/cold.cube"}}));
    // The preview keeps the aspect ratio inside 75 x 50.
    EXPECT_EQ(w.tiles()[0]->preview_image().size(), QSize(75, 25));
    EXPECT_EQ(w.tiles()[0]->preview_image().pixel(37, 12), 0xFFFF0000u);

    // Both fields empty are accepted.
    w.background_edit().clear();
    w.lut_edit().clear();
    w.create_button()->click();
    ASSERT_EQ(w.tiles().size(), 2u);
    EXPECT_EQ(w.stored(), themes_to_json({{red_path, "/looks/cold.cube"}, {"", ""}}));

    // Shown, the tiles build their buttons.
    ASSERT_TRUE(w.show_tiles(2));
    QDir().mkpath("screenshots");
    w->themes.fold()->grab().save("screenshots/themes.create_update_and_delete_store_the_strip.png");

    // "Save" on the first tile takes the current (empty) fields.
    w.tiles()[0]->save_button->click();
    EXPECT_EQ(w.tiles()[0]->preview_image().pixel(37, 25), 0xFF000000u);
    EXPECT_EQ(w.stored(), themes_to_json({{"", ""}, {"", ""}}));

    w->themes.remove(w.tiles()[0]);
    EXPECT_EQ(w.tiles().size(), 1u);
    w->themes.remove(w.tiles()[0]);
    EXPECT_TRUE(w.tiles().empty());
    EXPECT_EQ(w.stored(), "[\n]\n");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(themes, a_tile_decodes_its_background_when_first_shown_upright_and_small)
{
    // A JPEG stored on its side (orientation tag "Rotate 90 CW"): red on the
    // left, blue on the right as stored, so red on top once turned upright.
    QTemporaryDir dir;
    QImage stored(1200, 800, QImage::Format_RGB32);
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1200; ++x)
            stored.setPixel(x, y, x < 600 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    const QString path = dir.filePath("side.jpg");
    ASSERT_TRUE(stored.save(path, "JPEG", 95));
    ASSERT_TRUE(kiv::exiftool::write_tags(path, {{QStringLiteral("Orientation"), QStringLiteral("Rotate 90 CW")}}));
    const QString themes = themes_to_json({{path, ""}, {"/dev/zero", ""}});

    theme_window w(themes);
    const auto tiles = w.tiles();
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_TRUE(tiles[0]->preview.isNull());
    EXPECT_EQ(tiles[0]->apply_button, nullptr);
    ASSERT_TRUE(w.show_tiles(2));
    QDir().mkpath("screenshots");
    const QImage shot = tiles[0]->apply_button->grab().toImage();
    shot.save("screenshots/themes.a_tile_decodes_its_background_when_first_shown_upright_and_small.png");
    // Painting made the preview: upright (33 x 50, red above blue).
    ASSERT_FALSE(tiles[0]->preview.isNull());
    EXPECT_EQ(tiles[0]->preview.size(), QSize(33, 50));
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
    };
    EXPECT_TRUE(near(tiles[0]->preview.pixel(16, 5), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(tiles[0]->preview.pixel(16, 45), qRgb(0, 0, 255)));
    // The button shows it centred on black.
    const int cx = shot.width() / 2;
    EXPECT_TRUE(near(shot.pixel(cx, shot.height() / 2 - 20), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(shot.pixel(cx, shot.height() / 2 + 20), qRgb(0, 0, 255)));
    EXPECT_EQ(shot.pixel(2, shot.height() / 2), 0xFF000000u);
    // A theme naming a device gets the black preview; nothing is read.
    EXPECT_EQ(tiles[1]->preview_image().pixel(37, 25), 0xFF000000u);
}

TEST(themes, only_the_tiles_in_view_are_built)
{
    std::vector<theme_entry> many(300, theme_entry{"", ""});
    theme_window w(themes_to_json(many));
    ASSERT_EQ(w.tiles().size(), 300u);
    ASSERT_TRUE(w.show_tiles(1));
    kiv_test::spin(50);
    const auto tiles = w.tiles();
    const auto built = std::count_if(tiles.begin(), tiles.end(), [](widget_theme* t) { return t->apply_button; });
    EXPECT_LT(built, 20) << "the strip shows a handful of tiles";
    // Every tile, built or not, has the size of a built one.
    EXPECT_EQ(tiles[299]->size(), tiles[0]->size());
    // A tile scrolled into view builds its buttons and works.
    auto* scroll = qobject_cast<QScrollArea*>(w->themes.row()->parentWidget()->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    scroll->ensureWidgetVisible(tiles[299]);
    ASSERT_TRUE(kiv_test::wait_for([&] { return tiles[299]->apply_button != nullptr; }));
    w->themes.remove(tiles[299]);
    EXPECT_EQ(w.tiles().size(), 299u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {
// A 2-point look in the text form of .cube files.
QString write_look(const QTemporaryDir& dir, const QString& name, double lift)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    QTextStream s(&f);
    s << "LUT_3D_SIZE 2\n";
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                s << lift + (1 - lift) * r << ' ' << lift + (1 - lift) * g << ' ' << (1 - lift) * b << '\n';
    return path;
}
} // namespace

// A theme applied while the look is switched off: the eye toggle is clicked,
// so the toggle, the look and the stored "lut_disabled" agree again. The
// theme's table is read once, afresh when it is the current one, and a
// theme without its file drops the current look without building any table.
TEST(themes, applying_a_theme_switches_the_look_on_with_its_toggle)
{
    QTemporaryDir dir;
    const QString warm = write_look(dir, "warm.cube", 0.1);
    const QString cold = write_look(dir, "cold.cube", 0.2);
    ASSERT_FALSE(warm.isEmpty() || cold.isEmpty());
    const struct {
        const char* what;
        QString look;     // the tile's table
        QString shown;    // the look path field afterwards
        int builds;       // full tables built by the apply
    } cases[] = {
        {"its table file is gone", "/no/such/look.cube", "", 0},
        {"its table is the current one", warm, warm, 1},
        {"another table", cold, cold, 1},
    };
    std::vector<theme_entry> stored;
    for (const auto& c : cases)
        stored.push_back({"", c.look});
    theme_window w(themes_to_json(stored));
    ASSERT_TRUE(w.show_tiles(3));
    QAbstractButton* eye = w->lut_enabled_toggle;
    ASSERT_NE(eye, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        w->engine().load_lut(warm);
        ASSERT_EQ(w.lut_edit().text(), warm);
        if (eye->isChecked())
            QTest::mouseClick(eye, Qt::LeftButton);
        ASSERT_FALSE(eye->isChecked());
        ASSERT_TRUE(w->engine().lut_disabled);
        ASSERT_EQ(w->settings.value("lut_disabled").toBool(), true);
        const std::uint64_t builds = w->engine().look_builds;

        QTest::mouseClick(w.tiles()[i]->apply_button, Qt::LeftButton);
        EXPECT_TRUE(eye->isChecked());
        EXPECT_FALSE(w->engine().lut_disabled);
        EXPECT_EQ(w->settings.value("lut_disabled", true).toBool(), false);
        EXPECT_EQ(w.lut_edit().text(), cases[i].shown);
        EXPECT_EQ(w->engine().look_builds - builds, std::uint64_t(cases[i].builds));
    }
    // Without its file the current table became the identity.
    QTest::mouseClick(w.tiles()[0]->apply_button, Qt::LeftButton);
    const kiv::lut_rgba_variable& lut = w->engine().lut;
    const kiv::lut_rgba_variable identity = kiv::lut_rgba_variable::identity(lut.edge_length);
    ASSERT_EQ(lut.values.size(), identity.values.size());
    for (size_t k = 0; k < lut.values.size(); ++k)
        ASSERT_TRUE(lut.values[k].red == identity.values[k].red && lut.values[k].green == identity.values[k].green &&
                    lut.values[k].blue == identity.values[k].blue && lut.values[k].alpha == identity.values[k].alpha)
            << k;
}
