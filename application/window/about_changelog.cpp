// The about window with its changelog link, the changelog window and the
// help page. The two windows are made on first use, live for the process and
// never keep it running.
#include "kiv/ui/language.h"
#include "kiv/widgets/dialog_about.h"
#include "kiv/widgets/label.h"
#include "window/main_window.h"
#include "window/about_changelog.h"
#include "kiv/ui/scrollbars.h"
#include <QApplication>
#include <QDesktopWidget>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Null until show_about() first runs. The window has no parent, so closing the main window does
// not delete it.
kiv::dialog_about* about_window = nullptr;
QTextEdit* changelog_window = nullptr;

// An initializer_list only refers to its elements, so entries belong in a static table such as
// releases; a copy outliving its table would dangle.
struct release {
    const char* version;
    // Source texts, marked for translation here and looked up only in changelog_text(). Both
    // places must name the same context, "MainWindow", or the lookup fails and the English text
    // appears.
    std::initializer_list<const char*> changes;
};

// The changelog, newest first.
const release releases[] = {
    {"2.6.1",
     {QT_TRANSLATE_NOOP("MainWindow", "Saving a folder shows the time left and can be cancelled between photos."),
      QT_TRANSLATE_NOOP("MainWindow", "Photos that cannot be decoded are skipped when stepping through a folder."),
      QT_TRANSLATE_NOOP("MainWindow", "The information box names the compiler that built the program.")}},
    {"2.6.0",
     {QT_TRANSLATE_NOOP("MainWindow", "Remote mode for a capture application, with saving and brush commands."),
      QT_TRANSLATE_NOOP("MainWindow", "The recent-images buffer keeps decoded photos for quick stepping.")}},
    {"2.5.40",
     {QT_TRANSLATE_NOOP("MainWindow", "Colour looks can be weighted in the photo panel."),
      QT_TRANSLATE_NOOP("MainWindow", "The thumbnail strip shows the results kept in the brush files.")}},
    {"2.5.35",
     {QT_TRANSLATE_NOOP("MainWindow", "An artificial shadow can be added below the subject."),
      QT_TRANSLATE_NOOP("MainWindow", "Automatic rotation correction straightens the subject.")}},
    {"2.5.30",
     {QT_TRANSLATE_NOOP("MainWindow", "First release with key-colour keying for green, blue and red backdrops."),
      QT_TRANSLATE_NOOP("MainWindow", "Brush strokes and polygons correct the mask by hand.")}},
};

// Builds one HTML page with a heading and a list per release. The texts go in unescaped, so a "<"
// or "&" in an entry would be read as markup.
QString changelog_text()
{
    QString html = QStringLiteral("<div style=\"margin:2em;\"><h1>%1</h1>")
                       .arg(QCoreApplication::translate("MainWindow", "Sorvane Changelog"));
    for (const release& r : releases) {
        html += QStringLiteral("<h3>%1</h3><ul>").arg(QString::fromLatin1(r.version));
        for (const char* change : r.changes)
            html += QStringLiteral("<li>%1</li>").arg(QCoreApplication::translate("MainWindow", change));
        html += QStringLiteral("</ul>");
    }
    html += QStringLiteral("</div>");
    // The name is swapped after translation, so the lookup keys keep their source text and names
    // inside translated entries change too.
    html.replace(QStringLiteral("Sorvane"), QStringLiteral("Moravel"));
    return html;
}

} // namespace

// The given window serves to centre the about window, and on the first call also as the context of
// the link's connection.
void show_about(QWidget* over)
{
    if (!about_window) {
        about_window = new kiv::dialog_about(nullptr, true, QStringLiteral("#logobg{ background-image:url(:/images/Head.png);}"),
                                             97, 10);
        about_window->default_3rdparty_libs(true, true);
        auto* link = new kiv::clickable_label(
            QStringLiteral("<span style=\"color:#728a84; text-decoration:underline;\">") + MainWindow::tr("Changelog") +
                QStringLiteral("</span><br>"),
            true);
        link->setCursor(Qt::PointingHandCursor);
        link->setAlignment(Qt::AlignHCenter);
        // Tied to the window of the first call: the link works as long as that window lives.
        QObject::connect(link, &kiv::clickable_label::clicked, over, [] { show_changelog(); });
        if (about_window->layout_outer)
            about_window->layout_outer->addWidget(link);
        else if (about_window->layout())
            about_window->layout()->addWidget(link);
        // Measured after the link was added, so the height has room for it. The width gets a fifth
        // more than the hint: 400 becomes 480.
        about_window->setFixedHeight(about_window->sizeHint().height());
        about_window->setFixedWidth(int(1.2 * about_window->sizeHint().width()));
    }
    QRect placed = about_window->geometry();
    const QRect main = over->geometry();
    // A main window at (100, 50) of 800 by 600 gives the centre (500, 350).
    placed.moveCenter(QPoint(main.x() + main.width() / 2, main.y() + main.height() / 2));
    // Only where the whole window stays on the screen; else it keeps its place.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        if (screen->geometry().contains(placed))
            about_window->setGeometry(placed);
    about_window->setAttribute(Qt::WA_QuitOnClose, false);
    about_window->show();
    about_window->raise();
}

void show_changelog()
{
    if (!changelog_window) {
        changelog_window = new QTextEdit;
        // The text is translated once, when the window is made, and later calls show the same
        // page.
        changelog_window->setHtml(changelog_text());
        changelog_window->setWindowTitle(MainWindow::tr("Changelog"));
        changelog_window->resize(700, 700);
        changelog_window->setMinimumSize(200, 100);
        changelog_window->setReadOnly(true);
        kiv::style_scrollbars(changelog_window);
    }
    changelog_window->setStyleSheet(QStringLiteral(
        "color:rgb(184,196,191);border-color:rgb(99,99,99);font-size:12px;background-color:rgb(47,47,47);"));
    changelog_window->setAttribute(Qt::WA_QuitOnClose, false);
    changelog_window->show();
    changelog_window->raise();
}

void show_help()
{
    // The %1 is handed over unfilled; it is left to open_help() to complete the path.
    kiv::open_help(QStringLiteral(":/help/index_%1.html"));
}

// Null until show_about() has run once, so callers must check.
QWidget* about_dialog()
{
    return about_window;
}

// Null until show_changelog() has run once; closing the window does not reset it.
QWidget* changelog_view()
{
    return changelog_window;
}
