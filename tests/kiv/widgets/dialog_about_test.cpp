/*
 * Checks two label classes, an about dialog and the dialog that lists libraries with their
 * licences. Labels get mouse and hover events sent by hand and are judged by signals, style sheets
 * and pixels. Dialogs are judged by the texts of their child widgets. A modal dialog blocks its
 * caller, so its answer is registered through answer_modal before the call that opens it. The
 * captions expected at first are the untranslated source texts, so translators installed by the
 * last test must not stay behind.
 */
#include "kiv/widgets/dialog_about.h"
#include "kiv/widgets/fonts.h"
#include "kiv/widgets/label.h"
#include "kiv/ui/language.h"
#include "support/modal_answer.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

using kiv_test::answer_modal;

// Looks at every seventh pixel of the middle row, where the text would stand; a letter painted
// under or over the fill would break the magenta. grab() renders the label without showing it.
TEST(label, the_paint_hook_replaces_the_text)
{
    kiv::label l("some text");
    l.resize(60, 20);
    EXPECT_TRUE(l.styleSheet().startsWith("QToolTip{"));
    l.paint_hook = [](QPainter& p) { p.fillRect(0, 0, 60, 20, Qt::magenta); };
    const QImage img = l.grab().toImage();
    for (int x = 0; x < 60; x += 7)
        EXPECT_EQ(img.pixelColor(x, 10), QColor(Qt::magenta)) << x;
}

void send_mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    // The held buttons contain the button at a press and are empty at a release, which is how Qt
    // reports the two.
    QMouseEvent e(type, QPointF(3, 3), button, type == QEvent::MouseButtonPress ? button : Qt::NoButton, mods);
    QApplication::sendEvent(w, &e);
}

// The modifiers are stored at a press of the right button too, although that emits no click, and a
// release sets them back to 0.
TEST(clickable_label, emits_on_a_left_press_only_and_keeps_the_modifiers_until_release)
{
    kiv::clickable_label l("link", true);
    QSignalSpy clicks(&l, &kiv::clickable_label::clicked);
    send_mouse(&l, QEvent::MouseButtonPress, Qt::RightButton, Qt::ControlModifier);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(l.modifiers(), int(Qt::ControlModifier));
    send_mouse(&l, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(l.modifiers(), 0);
    send_mouse(&l, QEvent::MouseButtonPress, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(clicks.count(), 1); // at the press, before any release
}

TEST(clickable_label, underlined_only_while_hovered_when_clickable)
{
    kiv::clickable_label link("link", true);
    kiv::clickable_label text("text", false);
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(link.hasMouseTracking());
    EXPECT_NE(text.cursor().shape(), Qt::PointingHandCursor);
    // The whole sheet is compared, so a change of colour or even of spacing in the label's style
    // has to be repeated here.
    const QString none = "QLabel { text-decoration: none; }QToolTip { border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47); }";
    EXPECT_EQ(link.styleSheet(), none);
    // Enter and leave are sent directly, so the result does not depend on where the real pointer
    // is. Both labels get the enter event, but only the clickable one may react.
    for (kiv::clickable_label* l : {&link, &text}) {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(l, &enter);
    }
    EXPECT_TRUE(link.styleSheet().contains("text-decoration: underline;"));
    EXPECT_EQ(text.styleSheet(), none);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&link, &leave);
    EXPECT_EQ(link.styleSheet(), none);
}

// The height is band minus margin, 97 - 10 = 87, and the width follows the image's proportions: 87
// * 400 / 100 = 348, and 87 * 100 / 400 = 21.75 cut to 21. In the last row the width would be
// 1740000000; it is held at 999999, where the matching height is below 1 and becomes 0.
TEST(dialog_about, logo_label_size_from_band_and_margin)
{
    struct row {
        QSize image;
        int band, margin;
        QSize expected;
    };
    const row rows[] = {
        {{400, 100}, 97, 10, {348, 87}},
        {{100, 400}, 97, 10, {21, 87}},
        {{}, 97, 10, {0, 0}},          // missing logo
        {{400, 100}, 10, 10, {0, 0}},  // band not above the margin
        {{400, 100}, 5, 10, {0, 0}},
        {{20000000, 1}, 97, 10, {999999, 0}},
    };
    for (const row& r : rows)
        EXPECT_EQ(kiv::dialog_about::logo_size(r.image, r.band, r.margin), r.expected)
            << r.image.width() << "x" << r.image.height() << " band " << r.band;
}

// The fonts are added once, before the first dialog is built. Every test gets a dialog of its own
// with a band height of 97 and a margin of 10.
struct about : ::testing::Test {
    static void SetUpTestSuite() { kiv::add_application_fonts(); }
    kiv::dialog_about dialog{nullptr, true, "#logobg{ background-image:url(:/images/Head.png);}", 97, 10};
};

TEST_F(about, is_built_with_logo_band_version_and_credits_link)
{
    QWidget* band = dialog.findChild<QWidget*>("logobg");
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->height(), 97);
    auto* logo = band->findChild<kiv::label*>();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->size(), QSize(348, 87)); // the bundled logo is 400 x 100
    EXPECT_EQ(dialog.windowTitle(), "About");
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());

    QStringList texts;
    for (QLabel* l : dialog.findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("Version:"));
    EXPECT_TRUE(texts.contains("Webseite:"));
    EXPECT_TRUE(texts.contains(QCoreApplication::applicationVersion() + " - 64 Bit "));
    const QString year = QString::number(QDateTime::currentDateTimeUtc().date().year());
    // The year is searched for together with what follows it and not as a fixed text, so the test
    // does not expire. It is taken in UTC.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) {
        return t.contains(year + " (") && t.endsWith(")");
    }));
}

TEST_F(about, the_credits_link_opens_the_library_list)
{
    auto* link = dialog.findChild<kiv::clickable_label*>();
    ASSERT_NE(link, nullptr);
    // Without credits the link does nothing.
    QTest::mouseClick(link, Qt::LeftButton);

    // Fills the list that the link shows. Until this call a click must open nothing, as no answer
    // is waiting for a dialog yet.
    dialog.default_3rdparty_libs(true, true);
    QStringList names;
    QWidget* parent = nullptr;
    // Registered before the click, because the click returns only after the dialog has closed. The
    // library names are recognised by their bold style, and reject() ends the dialog.
    answer_modal<kiv::dialog_3rd_part_lib_info>([&](kiv::dialog_3rd_part_lib_info* d) {
        parent = d->parentWidget();
        for (QLabel* l : d->findChildren<QLabel*>())
            if (l->styleSheet() == "font-size:14px; font-weight:bold;")
                names << l->text();
        d->reject();
    });
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(parent, &dialog);
    EXPECT_EQ(names, QStringList({"Qt " + QString(qVersion()), "Exiftool", "FreeImage", "Little CMS", "LibRaw",
                                  "libspng", "libdeflate"}));
}

TEST_F(about, centred_on_a_widget_unless_that_would_leave_the_screen)
{
    // The asserts guard the second half of the test: a dialog larger than the screen could not be
    // centred without leaving it.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_LE(dialog.width(), screen.width());
    ASSERT_LE(dialog.height(), screen.height());
    const QPoint start(3, 4);
    dialog.move(start);

    QWidget edge;
    // The middle of this widget is about one pixel from the right edge of the screen, so a dialog
    // centred on it would stick out. The dialog then has to stay at its start position.
    edge.setGeometry(screen.right() - 20, screen.top() + 10, 40, 40);
    QPoint seen;
    // pos() is the frame's corner, which the centring does not touch.
    answer_modal<QDialog>([&](QDialog* d) {
        seen = d->pos();
        d->reject();
    });
    dialog.exec_centered_on(&edge);
    EXPECT_EQ(seen, start);

    QWidget middle;
    // With a width of 101 the widget reaches from 50 left of the screen's centre to 50 right of
    // it, so its own centre is exactly the same point.
    middle.setGeometry(screen.center().x() - 50, screen.center().y() - 50, 101, 101);
    answer_modal<QDialog>([&](QDialog* d) {
        seen = d->geometry().topLeft();
        d->reject();
    });
    dialog.exec_centered_on(&middle);
    const QRect m = middle.geometry();
    // QRect::right() is left + width - 1, so the middle is half of left plus right, and half the
    // dialog is (width - 1) / 2. Other rounding would be off by a pixel for some sizes.
    EXPECT_EQ(seen, QPoint((m.left() + m.right()) / 2 - (dialog.width() - 1) / 2,
                           (m.top() + m.bottom()) / 2 - (dialog.height() - 1) / 2));
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
}

// A path that cannot be opened still gets a text field, which names the path. An empty path gets
// no field at all, so two libraries leave just one.
TEST(dialog_3rd_part_lib_info, a_missing_licence_file_says_so)
{
    kiv::dialog_3rd_part_lib_info info;
    info.add_library("Lib", "A library.", "/nonexistent/LICENSE.txt");
    info.add_library("No licence", "Nothing to show.", "");
    const QList<QTextEdit*> edits = info.findChildren<QTextEdit*>();
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits[0]->toPlainText(), "Could not open license text resource at /nonexistent/LICENSE.txt");
    EXPECT_TRUE(edits[0]->isReadOnly());
}

} // namespace

// The captions come in the user's language: English shows "Website:" where the
// source text is German, German and French users read their own words.
TEST(dialog_about, captions_are_translated_into_english_german_and_french)
{
    kiv::add_application_fonts();
    struct row {
        const char* code;
        const char* title;
        const char* web;
        const char* version;
        const char* credits;
    };
    const row rows[] = {
        {"en", "About", "Website:", "Version:", "Click here for 3rd party library information"},
        {"de", "\u00dcber", "Webseite:", "Version:", "Hier klicken f\u00fcr Informationen zu Bibliotheken von Drittanbietern"},
        {"fr", "\u00c0 propos", "Site web :", "Version :", "Cliquez ici pour les informations sur les biblioth\u00e8ques tierces"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        // The translators must be in place before the dialog is built, as its captions are read
        // right after construction.
        ASSERT_TRUE(kiv::install_translators(r.code));
        {
            kiv::dialog_about dialog(nullptr, true, QString(), 97, 10);
            QStringList texts;
            for (QLabel* l : dialog.findChildren<QLabel*>())
                texts << l->text();
            EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(r.title));
            EXPECT_TRUE(texts.contains(QString::fromUtf8(r.web))) << texts.join('|').toStdString();
            EXPECT_TRUE(texts.contains(QString::fromUtf8(r.version)));
            EXPECT_TRUE(texts.contains(QString::fromUtf8(r.credits)));
            // "Webseite:" is the source text, so finding it in English or French would mean that
            // the translation was not applied.
            EXPECT_FALSE(texts.contains("Webseite:") && QString(r.code) != "de");
        }
        // Qt asks the translators installed last first and falls back to earlier ones, so
        // leftovers could fill gaps in the next language or change the captions in other tests.
        // The dialog is already gone here, as the block above has ended.
        for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
}
