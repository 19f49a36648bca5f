// The window speaks the language of the "lang" setting: start-up's translators
// (the built-in .qm files) reach the panels' titles and the message boxes, and
// no translated caption is cut off by the room its control has, no control
// lies beyond what the column shows of its panel, and the background view's
// card holds its text.
#include "kiv/ui/language.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/panel.h"
#include "kiv/widgets/widget_fold.h"
#include "panels/dialog_settings.h"
#include "support/keying_photo.h"
#include "support/event_wait.h"
#include "support/installed_translators.h"
#include "support/message_box_recorder.h"
#include "support/modal_answer.h"
#include "support/screenshot.h"
#include "support/widget_lookup.h"
#include "window/dialog_saving.h"
#include "window/kiv_graphics_view.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include "window/widget_theme.h"
#include "window/window_frame.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTest>
#include <QTextDocument>
#include <QTranslator>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Sets "lang" and installs the translators as start-up does; takes them away
// again so that the next case starts in English.
struct installed_language {
    explicit installed_language(const QString& code)
    {
        QSettings().setValue(QStringLiteral("lang"), code);
        translators =
            std::make_unique<kiv_test::installed_translators>(kiv::get_language_suffix(QStringLiteral("lang")));
        installed = translators->installed;
    }
    ~installed_language()
    {
        translators.reset();
        QSettings().clear();
    }
    std::unique_ptr<kiv_test::installed_translators> translators;
    bool installed = false;
};

QStringList panel_titles(const MainWindow& window)
{
    QStringList titles;
    for (const kiv::widget_fold* fold : window.findChildren<kiv::widget_fold*>())
        if (fold->header_button())
            titles << fold->header_button()->text();
    titles.sort();
    return titles;
}

// The captions under root that need more room than their control has: a
// plain one-line label, a button's text, or a combo box's longest item.
QStringList cut_captions(QWidget* root)
{
    QStringList cut;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root))
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->wordWrap() || Qt::mightBeRichText(label->text()))
                continue;
            text = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                text += (i ? "/" : "") + combo->itemText(i);
        }
        if (text.isEmpty())
            continue;
        int need = w->sizeHint().width();
        // A push button's hint asks for generous padding; its words only need to show.
        if (auto* push = qobject_cast<QPushButton*>(w)) {
            need = 0;
            for (const QString& line : push->text().split('\n'))
                need = std::max(need, push->fontMetrics().horizontalAdvance(line) + 4);
        }
        if (need > w->width() || w->minimumSizeHint().height() > w->height())
            cut << QStringLiteral("\"%1\" needs %2 px, has %3").arg(text).arg(need).arg(w->width());
    }
    return cut;
}

void save_shot(const QImage& image, const QString& what, const QString& code)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(image.save(QStringLiteral("screenshots/main_window_language.%1_%2.png").arg(what, code)));
}

QString caption_of(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text();
    return QString();
}

// The controls of the column's panels that reach beyond the part of their
// panel a person sees: the column is narrower than the widest panel and its
// scroll bar covers the column's right end. A control is a widget without
// visible children, or a scroll area other than a fold's as a whole (what it
// scrolls is its own).
QStringList controls_outside_panels(const QScrollArea& area)
{
    QWidget* column = area.widget();
    const QRect shown(column->mapFrom(area.viewport(), QPoint(0, 0)), area.viewport()->size());
    QStringList outside;
    for (kiv::panel* panel : column->findChildren<kiv::panel*>()) {
        if (!panel->isVisibleTo(column))
            continue;
        QRect room(panel->mapTo(column, QPoint(0, 0)), panel->size());
        room.setLeft(std::max(room.left(), shown.left()));
        room.setRight(std::min(room.right(), shown.right()));
        // A fold holds its controls in its scroll area, beside the area's empty viewport.
        QList<QWidget*> fold_areas, fold_viewports;
        for (kiv::widget_fold* fold : panel->findChildren<kiv::widget_fold*>()) {
            fold_areas << fold->content_area();
            fold_viewports << fold->content_area()->viewport();
        }
        const std::function<void(QWidget*)> visit = [&](QWidget* parent) {
            for (QWidget* w : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (!w->isVisibleTo(panel) || w->isWindow() || fold_viewports.contains(w))
                    continue;
                const bool leaf = std::none_of(w->children().begin(), w->children().end(), [&](QObject* o) {
                    return o->isWidgetType() && static_cast<QWidget*>(o)->isVisibleTo(panel);
                });
                if (!leaf && (!qobject_cast<QAbstractScrollArea*>(w) || fold_areas.contains(w))) {
                    visit(w);
                    continue;
                }
                const QRect at(w->mapTo(column, QPoint(0, 0)), w->size());
                if (!room.contains(at))
                    outside << QStringLiteral("%1 \"%2\" spans x %3..%4, its panel shows %5..%6")
                                   .arg(QString::fromLatin1(w->metaObject()->className()), caption_of(w))
                                   .arg(at.left())
                                   .arg(at.right())
                                   .arg(room.left())
                                   .arg(room.right());
            }
        };
        visit(panel);
    }
    return outside;
}

// The background view's card without a background, as the main view shows it;
// the text's light pixels that do not lie well inside the card's border. The
// black background type keeps the checkerboard's light squares off the picture.
QStringList card_text_outside(MainWindow& window, const QString& code)
{
    QTest::mouseClick(window.background_type_buttons[2], Qt::LeftButton);
    QTest::mouseClick(window.view_mode_button[2], Qt::LeftButton);
    kiv_graphics_view* view = window.main_view;
    // The card sets the view's scale to 1 when it is first painted.
    EXPECT_TRUE(kiv_test::wait_for([&] {
        view->viewport()->grab();
        return view->transform().m11() == 1.0;
    }));
    const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    save_shot(shot, "card", code);
    const QRectF card = view->mapFromScene(window.main_item->mapToScene(placeholder_card())).boundingRect();
    const double inset = 4, radius = card.height() / 5; // the card's corners
    QPainterPath inside;
    inside.addRoundedRect(card.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    QStringList outside;
    int text_pixels = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::min({c.red(), c.green(), c.blue()}) <= 170) // the card's ground and border are darker
                continue;
            ++text_pixels;
            if (!inside.contains(QPointF(x + 0.5, y + 0.5)))
                outside << QStringLiteral("(%1,%2)").arg(x).arg(y);
        }
    if (text_pixels < 50)
        outside << QStringLiteral("no text on the card");
    return outside;
}

TEST(main_window_language, window_speaks_the_language_setting)
{
    struct cas {
        QString code;
        QStringList titles; // the seven panels, sorted
        QString error_title;
        QString no_photo_text; // the Save button without a photo
        QString original_size; // the Save panel's first size mode, 300 x 200 photo
    };
    const cas cases[] = {
        {"de",
         {"Bildbearbeitung", "Foto", "Hintergrund", "Maske", "Navigator", "Speichern", "Vorlagen"},
         "Fehler",
         "Es gibt kein Ergebnisbild, das gespeichert werden könnte.\nLaden Sie zuerst ein Foto.",
         "Originalgröße beibehalten (300x200, Verhältnis 3:2)"},
        {"fr",
         {"Arrière-plan", "Enregistrer", "Masque", "Navigateur", "Photo", "Retouches", "Thèmes"},
         "Erreur",
         "Aucune image de sortie à enregistrer.\nChargez d'abord une photo.",
         "Conserver la taille d'origine (300x200, ratio 3:2)"},
        {"en",
         {"Background", "Image Manipulations", "Mask", "Navigator", "Photo", "Save", "Theme"},
         "Error",
         "There's no output image which could be saved.\nYou need to load a photo first.",
         "Keep original size (300x200 - aspect ratio: 3:2)"},
    };
    for (const cas& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        installed_language language(c.code);
        ASSERT_TRUE(language.installed);

        MainWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 120000));
        EXPECT_EQ(panel_titles(window), c.titles) << panel_titles(window).join(" | ").toStdString();

        {
            message_box_recorder boxes(QMessageBox::Ok);
            QTest::mouseClick(window.save_button, Qt::LeftButton);
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].title.toStdString(), c.error_title.toStdString());
            EXPECT_EQ(boxes.boxes[0].text.toStdString(), c.no_photo_text.toStdString());
        }
        save_shot(window.grab().toImage(), "window", c.code);

        // The captions that change with a photo and a theme tile, then every panel.
        QAbstractButton* new_theme = kiv_test::button_with_tooltip(
            window, QCoreApplication::translate("theme_strip", "Create a new theme from current lookup table (Photo "
                                                               "section) and background image"));
        ASSERT_NE(new_theme, nullptr);
        QTest::mouseClick(new_theme, Qt::LeftButton);
        // The caption is found again by its start after a first photo's size.
        for (int width : {120, 300}) {
            kiv_test::load_photo(window, kiv_test::subject_photo(width, 200, QRect(10, 10, 50, 50)));
            window.set_output_text();
        }
        QWidget* column = window.panel_scroll_area->widget();
        QStringList captions;
        for (QAbstractButton* b : column->findChildren<QAbstractButton*>())
            captions << b->text();
        EXPECT_TRUE(captions.contains(c.original_size)) << captions.join(" | ").toStdString();
        // A theme tile builds its buttons once it has been painted.
        auto* tile = column->findChild<widget_theme*>();
        ASSERT_NE(tile, nullptr);
        ASSERT_TRUE(kiv_test::wait_for([&] {
            column->grab();
            return tile->save_button && tile->save_button->isVisible();
        }));
        const QImage panels = column->grab().toImage();
        save_shot(panels, "panels", c.code);
        // The panels' dark ground shows between the first panel's title and its view.
        EXPECT_TRUE(kiv_test::pixel_near(panels, QPoint(200, 20), QColor(47, 47, 47), 12));
        EXPECT_TRUE(cut_captions(column).isEmpty()) << cut_captions(column).join("\n").toStdString();
        const QStringList outside = controls_outside_panels(*window.panel_scroll_area);
        EXPECT_TRUE(outside.isEmpty()) << outside.join("\n").toStdString();
        // The image manipulations panel as the column shows it.
        QWidget* panel = window.manipulations_fold;
        while (!qobject_cast<kiv::panel*>(panel))
            panel = panel->parentWidget();
        const QRect manipulations(panel->mapTo(column, QPoint(0, 0)), panel->size());
        save_shot(panels.copy(manipulations.intersected(QRect(0, 0, window.panel_scroll_area->viewport()->width(),
                                                                panels.height()))),
                  "manipulations", c.code);

        QStringList dialog_cut;
        kiv_test::answer_modal<sv_dialog_settings>([&](sv_dialog_settings* dialog) {
            save_shot(dialog->grab().toImage(), "settings", c.code);
            dialog_cut = cut_captions(dialog);
            dialog->reject();
        });
        QTest::mouseClick(window.settings_button, Qt::LeftButton);
        EXPECT_TRUE(dialog_cut.isEmpty()) << dialog_cut.join("\n").toStdString();

        window.dialog_saving->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.dialog_saving, 120000));
        save_shot(window.dialog_saving->grab().toImage(), "saving", c.code);
        EXPECT_TRUE(cut_captions(window.dialog_saving).isEmpty())
            << cut_captions(window.dialog_saving).join("\n").toStdString();
        window.dialog_saving->close();

        const QStringList card_cut = card_text_outside(window, c.code);
        EXPECT_TRUE(card_cut.isEmpty()) << card_cut.mid(0, 20).join(" ").toStdString();
        window.close();
    }
}

} // namespace
