// The saving dialog as the window shows it, in each language the program
// speaks: while one photo is saved (Save) and while a folder is (Process all
// photos), every word of the dialog is drawn whole, inside the dialog and
// inside its control. 285 x 130 with a 100-pixel Cancel where the words fit;
// wider where a language needs more.
#include "application/workflow/save_fixture.h"
#include "kiv/ui/language.h"
#include "kiv/widgets/button_dark.h"
#include "support/installed_translators.h"
#include "support/message_box_recorder.h"
#include "support/screenshot.h"
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>

using kiv_test::save_fixture;

namespace {

const QColor dialog_ground(47, 47, 47);

// The words of one visible label or button of the dialog, in the dialog's
// pixels: where they are drawn (their width, placed as the control aligns
// them in its contents) and the room they have (the control's contents, as
// far as the dialog shows them).
struct caption {
    QString text;
    QRect ink;
    QRect room;
};

QList<caption> captions_of(QDialog& dialog)
{
    QList<caption> found;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&dialog))
            continue;
        QString text;
        QRect contents;
        Qt::Alignment align = Qt::AlignHCenter;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            contents = label->contentsRect();
            align = label->alignment();
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // The style sheet's border and padding are not the words' room.
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            text = option.text;
            contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        }
        if (text.isEmpty())
            continue;
        const int need = w->fontMetrics().horizontalAdvance(text);
        int left = contents.left();
        if (align & Qt::AlignHCenter)
            left += (contents.width() - need) / 2;
        else if (align & Qt::AlignRight)
            left = contents.right() + 1 - need;
        const QPoint at = w->mapTo(&dialog, QPoint(0, 0));
        found << caption{text, QRect(left, contents.top(), need, contents.height()).translated(at),
                         contents.translated(at) & dialog.rect()};
    }
    return found;
}

// The columns of the shot within `band` that hold light text pixels.
std::pair<int, int> ink_columns(const QImage& shot, const QRect& band)
{
    int first = -1, last = -1;
    const QRect area = band & shot.rect();
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor c = shot.pixelColor(x, y);
            if (std::min({c.red(), c.green(), c.blue()}) < 140)
                continue;
            if (first < 0)
                first = x;
            last = x;
            break;
        }
    return {first, last};
}

// What the dialog shows at one moment of a save, measured, and its shot.
struct dialog_seen {
    QSize size;
    int cancel_width = 0;
    QList<caption> captions;
    QImage shot;
};

dialog_seen look_at(sv_dialog_saving& dialog)
{
    return {dialog.size(), dialog.cancel_button->isVisible() ? dialog.cancel_button->width() : 0,
            captions_of(dialog), dialog.grab().toImage().convertToFormat(QImage::Format_ARGB32)};
}

// Every caption inside its room, and drawn whole on the shot (read back from
// its file): its ink spans nearly all of its width, within the room.
void expect_whole_words(const dialog_seen& seen, const QString& shot_name)
{
    const QString path = QStringLiteral("screenshots/%1.png").arg(shot_name);
    QDir().mkpath(QStringLiteral("screenshots"));
    ASSERT_TRUE(seen.shot.save(path));
    const QImage shot = QImage(path).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shot.size(), seen.size);
    EXPECT_TRUE(kiv_test::pixel_near(shot, QPoint(2, 2), dialog_ground, 4));
    EXPECT_TRUE(kiv_test::pixel_near(shot, QPoint(shot.width() - 3, shot.height() - 3), dialog_ground, 4));
    for (const caption& c : seen.captions) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_TRUE(c.ink.left() >= c.room.left() && c.ink.right() <= c.room.right())
            << "the words span x " << c.ink.left() << ".." << c.ink.right() << ", their room " << c.room.left()
            << ".." << c.room.right() << " in a dialog " << seen.size.width() << " wide";
        // Drawn whole: the first and the last glyph begin and end a pixel or
        // two inside the words' advance; a glyph cut off takes more.
        const QRect band(c.room.left(), c.ink.top(), c.room.width(), c.ink.height());
        const auto [first, last] = ink_columns(shot, band.adjusted(0, 2, 0, -2));
        ASSERT_GE(first, 0) << "no words drawn";
        EXPECT_GE(last - first + 1, c.ink.width() - 4)
            << "drawn x " << first << ".." << last << " of " << c.ink.width() << " pixels of words";
    }
}

} // namespace

TEST(dialog_saving, the_words_are_whole_in_every_language)
{
    const struct {
        const char* code;
        const char* title;
        const char* cancel;
        bool wider;        // the title needs more than 285 pixels
        bool wider_cancel; // its word needs more than 100 pixels
    } languages[] = {
        {"en", "Saving... please wait.", "Cancel", false, false},
        {"de", "Wird gespeichert … bitte warten.", "Abbrechen", false, true},
        {"fr", "Enregistrement… veuillez patienter.", "Annuler", true, false},
    };
    // Each window is made as the program makes its one window: with the
    // platform's font and the toolkit's padded buttons, which its
    // construction changes as it goes (the saving dialog is made before).
    const QFont platform_font = QApplication::font();
    for (const auto& l : languages) {
        SCOPED_TRACE(l.code);
        QApplication::setFont(platform_font);
        kiv::button_dark::enable_padding = true;
        QSettings().setValue(QStringLiteral("lang"), QString::fromLatin1(l.code));
        const kiv_test::installed_translators translators(kiv::get_language_suffix(QStringLiteral("lang")));
        ASSERT_TRUE(translators.installed);
        save_fixture f(false);
        for (const char* name : {"a", "b", "c"})
            kiv_test::write_photo(f.shoot() + "/" + name + ".png");
        f.open(f.shoot() + "/a.png");
        f.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get(), 120000));
        message_box_recorder boxes(QMessageBox::Yes);
        sv_dialog_saving& dialog = *f.window->dialog_saving;

        // Seen while each photo is saved, the dialog still up.
        QList<dialog_seen> seen;
        const QMetaObject::Connection during =
            QObject::connect(&f.window->workflow(), &photo_workflow::action_done, [&](const QString& name) {
                if (name == QLatin1String("ImageSaved") && dialog.isVisible())
                    seen << look_at(dialog);
            });
        QTest::mouseClick(f.window->save_button, Qt::LeftButton);
        ASSERT_EQ(seen.size(), 1);
        QTest::mouseClick(f.window->process_folder_button, Qt::LeftButton);
        ASSERT_TRUE(kiv_test::wait_for(
            [&] { return seen.size() >= 4 && !dialog.isVisible() && !f.window->workflow().is_busy_saving; }, 60000))
            << seen.size() << " saves seen";
        QObject::disconnect(during);
        EXPECT_TRUE(boxes.boxes.empty());

        // One save: the title alone. The folder's second photo: the count of
        // the first, its time and Cancel too.
        const dialog_seen& single = seen[0];
        const dialog_seen& folder = seen[2];
        QStringList single_words, folder_words;
        for (const caption& c : single.captions)
            single_words << c.text;
        for (const caption& c : folder.captions)
            folder_words << c.text;
        EXPECT_EQ(single_words, QStringList{l.title});
        ASSERT_EQ(folder_words.size(), 3) << folder_words.join(" | ").toStdString();
        EXPECT_TRUE(folder_words.contains(l.title) && folder_words.contains(l.cancel))
            << folder_words.join(" | ").toStdString();
        expect_whole_words(single, QStringLiteral("dialog_saving.one_photo_%1").arg(l.code));
        expect_whole_words(folder, QStringLiteral("dialog_saving.folder_%1").arg(l.code));

        for (const dialog_seen* s : {&single, &folder}) {
            EXPECT_EQ(s->size.height(), 130);
            if (l.wider)
                EXPECT_GT(s->size.width(), 285);
            else
                EXPECT_EQ(s->size.width(), 285);
        }
        if (l.wider_cancel)
            EXPECT_GT(folder.cancel_width, 100);
        else
            EXPECT_EQ(folder.cancel_width, 100);
        f.window->close();
        QSettings().clear();
    }
}

// Why the save goes without tags is said under the title, in the person's
// language, wrapped in the room kept for it: the dialog keeps its size and
// the bar and Cancel their places, where the person may be about to press;
// the next save's dialog is without it.
TEST(dialog_saving, the_told_line_fits_moves_nothing_and_goes_with_the_next_save)
{
    const struct {
        const char* code;
        const char* told;
    } languages[] = {
        {"en", "The metadata tool stopped answering: saving without tags."},
        {"de", "Das Metadaten-Werkzeug antwortet nicht mehr: es wird ohne Metadaten gespeichert."},
        {"fr", "L'outil de métadonnées ne répond plus\xc2\xa0: enregistrement sans métadonnées."},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.code);
        const kiv_test::installed_translators translators(QString::fromLatin1(l.code));
        ASSERT_TRUE(translators.installed);
        save_fixture f(false);
        f.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get(), 120000));
        sv_dialog_saving& dialog = *f.window->dialog_saving;
        dialog.show(true);
        QApplication::processEvents();
        const QSize size = dialog.size();
        const QRect bar = dialog.progress_bar->geometry();
        const auto cancel_place = [&] {
            return QRect(dialog.cancel_button->mapTo(&dialog, QPoint(0, 0)), dialog.cancel_button->size());
        };
        const QRect cancel = cancel_place();
        const QString told = QCoreApplication::translate("photo_workflow", "The metadata tool stopped answering: saving without tags.");
        EXPECT_EQ(told.toStdString(), l.told);
        dialog.tell(told);
        QApplication::processEvents();
        ASSERT_TRUE(dialog.told_label->isVisible());
        const QRect room = dialog.told_label->geometry();
        EXPECT_TRUE(dialog.rect().contains(room)) << dialog.width() << "x" << dialog.height();
        EXPECT_GE(room.height(), dialog.told_label->heightForWidth(room.width()));
        EXPECT_FALSE(room.intersects(bar));
        EXPECT_EQ(dialog.size(), size);
        EXPECT_EQ(dialog.progress_bar->geometry(), bar);
        EXPECT_EQ(cancel_place(), cancel);
        QDir().mkpath(QStringLiteral("screenshots"));
        dialog.grab().save(QStringLiteral("screenshots/dialog_saving.told_%1.png").arg(l.code));
        dialog.hide();
        dialog.show(false);
        EXPECT_FALSE(dialog.told_label->isVisible());
        dialog.hide();
    }
}
