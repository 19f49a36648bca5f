/*
 * Builds two dialogs in code: an about box with a logo band, version, web address and credits
 * link, and a list of library notices. The about box stacks its rows in one vertical layout and
 * freezes its size at the end of construction. A click on the credits link calls the stored
 * credits function, which creates the notice list, fills it and runs it. The list measures itself
 * when it is run, so its entries have to be added before that.
 */
#include "kiv/widgets/dialog_about.h"

#include "kiv/base/git_version.h"
#include "kiv/base/global_storage.h"
#include "kiv/widgets/label.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kiv {

namespace {

const char* const web_address = "https://moravel.example";

QImage& logo_image()
{
    // The path is looked up and the image loaded on the first call only, so a different
    // "image_logo" entry has to be stored before the first about dialog is built. A later change
    // of the entry has no effect.
    static QImage image(QString::fromStdString(
        global_storage<std::string, std::string>::get("image_logo", ":/images/logo.png")));
    return image;
}

} // namespace

QSize dialog_about::logo_size(QSize image, int band_height, int logo_margin)
{
    // The margin is the total for both sides, not one per side: a band of 100 with a margin of 20
    // leaves 80 for the logo.
    const int h = band_height - logo_margin;
    // No room in the band or no image: nothing to scale, and no division by zero.
    if (h <= 0 || image.width() <= 0 || image.height() <= 0)
        return QSize(0, 0);
    // The cast keeps the fraction of the ratio. An image of 400 x 200 gives 2.0, and with h = 80
    // the result is 160 x 80.
    const double r = double(image.width()) / image.height();
    // Limits the width before the cast to int, which would be undefined for a product beyond int.
    // With h = 80, an image of 20000 x 1 passes the limit of about 12500 and becomes 999999 x 49,
    // keeping its proportions.
    if (r > 999999.0 / h)
        return QSize(999999, int(999999 / r));
    return QSize(int(h * r), h);
}

dialog_about::dialog_about(QWidget* parent, bool, const QString& band_style, int band_height, int logo_margin)
    : QDialog(parent)
{
    setFont(QFont("FreeSans", 12));
    // add_application_fonts() makes this family name resolve, so it has to run before the dialog
    // is built for the captions to get the bold face.
    QFont caption("FreeSansBold", 14, 75);

    // Must match the #dialog_about selector below, which keeps the dark background to the dialog
    // itself while the * rule colours the text of its children too.
    setObjectName("dialog_about");
    setStyleSheet("#dialog_about{ background-color:rgb(47,47,47); }*{ color:rgb(198,213,210); }");
    setWindowTitle(tr("About"));
    setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint & ~Qt::WindowMaximizeButtonHint &
                   ~Qt::WindowContextHelpButtonHint);

    layout_outer = new QVBoxLayout(this);
    layout_outer->setContentsMargins(0, 0, 0, 0);

    auto* band = new QWidget(this);
    // The name lets the caller's band_style address the band as #logobg.
    band->setObjectName("logobg");
    band->setFixedHeight(band_height);
    band->setStyleSheet(band_style);
    // Has the widget paint the background that its style sheet sets.
    band->setAttribute(Qt::WA_StyledBackground, true);
    auto* band_layout = new QHBoxLayout(band);
    band_layout->setContentsMargins(0, 0, 0, 0);
    band_layout->setSpacing(0);

    auto* logo = new label(QString(), band);
    // A band_style without a selector also applies to the band's children; this keeps the band's
    // background from being repeated behind the logo.
    logo->setStyleSheet("background-image:none; background-color:none;");
    const QImage& image = logo_image();
    logo->setFixedSize(logo_size(image.size(), band_height, logo_margin));
    // The hook is stored in the label whose pointer it captures, so the pointer is valid while the
    // label can call it. The image is stretched to the label's rectangle, which logo_size() has
    // already given the image's proportions.
    logo->paint_hook = [logo](QPainter& painter) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QImage& img = logo_image();
        if (!img.isNull())
            painter.drawImage(logo->rect(), img);
    };
    // Equal stretches on both sides keep the logo in the middle of the band.
    band_layout->addStretch();
    band_layout->addWidget(logo);
    band_layout->addStretch();
    layout_outer->addWidget(band);

    auto* grid = new QGridLayout();
    grid->setContentsMargins(20, 0, 20, 0);
    layout_outer->addLayout(grid, 1);
    auto* version_caption = new QLabel(tr("Version:"), this);
    version_caption->setFont(caption);
    grid->addWidget(version_caption, 0, 0);
    // The application version is read once here, so it has to be set before construction. Version
    // 3.2 shows as "3.2 - 64 Bit "; the number of bits is fixed text.
    grid->addWidget(new QLabel(QCoreApplication::applicationVersion() + QString(" - %1 Bit %2").arg("64", ""), this),
                    0, 1);
    auto* web_caption = new QLabel(tr("Webseite:"), this);
    web_caption->setFont(caption);
    grid->addWidget(web_caption, 1, 0);
    // One arg() call replaces both %1 marks, so the link target and the visible text are the same
    // address.
    auto* web = new QLabel(QStringLiteral("<a style=\"color:#728a84;\" href=\"%1\">%1</a>").arg(web_address), this);
    web->setTextFormat(Qt::RichText);
    // Without this a click would only emit linkActivated, which nothing here is connected to.
    web->setOpenExternalLinks(true);
    grid->addWidget(web, 1, 1);

    layout_outer->setSpacing(20);
    auto* credits_link = new clickable_label(tr("Click here for 3rd party library information"), true, this);
    layout_outer->addWidget(credits_link, 0, Qt::AlignHCenter);
    // The function is tested at the time of the click, so credits may be set or replaced after
    // construction. While it is empty a click does nothing.
    connect(credits_link, &clickable_label::clicked, this, [this] {
        if (credits)
            credits(this);
    });

    const int year = QDateTime::currentDateTimeUtc().date().year();
    auto* notice = new QLabel(tr("Made for photographers who shoot on coloured backdrops. %1").arg(year) + " (" +
                                  QString::fromStdString(git_version::version()) + ")",
                              this);
    layout_outer->addWidget(notice, 0, Qt::AlignHCenter);

    // Has to come after the last row, because the size hint covers only what the layouts hold by
    // now. A hint 400 wide gives a dialog 480 wide; rows a caller adds to layout_outer later do
    // not enlarge it.
    setFixedHeight(sizeHint().height());
    setFixedWidth(int(1.2 * sizeHint().width()));
}

int dialog_about::exec_centered_on(QWidget* widget)
{
    if (widget) {
        const QRect own = geometry();
        // geometry() is relative to the parent for a child widget, so the result is a screen
        // position only when a top-level window is passed.
        const QRect on = widget->geometry();
        // QRect::right() is left + width - 1, hence the - 1 for the own width. A window at 100
        // with width 800 has its middle at (100 + 899) / 2 = 499; a dialog 300 wide then starts at
        // 499 - 149 = 350, with 250 free on both sides.
        const int left = (on.left() + on.right()) / 2 - (own.width() - 1) / 2;
        const int top = (on.top() + on.bottom()) / 2 - (own.height() - 1) / 2;
        const QRect moved(left, top, own.width(), own.height());
        QScreen* screen = QGuiApplication::primaryScreen();
        // The dialog moves only if all of it fits on the primary screen. Otherwise, as for a
        // window on another monitor, it keeps its default placement.
        if (screen && screen->geometry().contains(moved))
            setGeometry(moved);
    }
    setWindowModality(Qt::ApplicationModal);
    return exec();
}

void dialog_about::default_3rdparty_libs(bool tools, bool libraries)
{
    // Only the two flags are kept, by value; the list dialog is created anew at each click.
    // Calling this again replaces the earlier credits.
    credits = [tools, libraries](QWidget* parent) {
        auto* info = new dialog_3rd_part_lib_info(parent);
        if (tools)
            info->add_library("Exiftool",
                              "This application uses ExifTool, a program for reading and writing metadata.\n"
                              "For more information visit https://exiftool.org\n"
                              "ExifTool is free software used under the same terms as Perl itself "
                              "(the Artistic License or the GPL).",
                              QString());
        if (libraries) {
            info->add_library("FreeImage",
                              "This software uses the FreeImage open source image library.\n"
                              "See https://freeimage.sourceforge.io for details.\n"
                              "FreeImage is used under the FIPL, version 1.0.",
                              QString());
            info->add_library("Little CMS",
                              "This software uses the Little CMS open source color management library.\n"
                              "See https://www.littlecms.com for details.\n"
                              "Little CMS is used under the MIT license.",
                              QString());
            info->add_library("LibRaw",
                              "This software uses the LibRaw library to decode camera RAW files.\n"
                              "See https://www.libraw.org for details.\n"
                              "LibRaw is used under the GNU LGPL, version 2.1.",
                              QString());
            info->add_library("libspng",
                              "This software uses the libspng library to read PNG images.\n"
                              "See https://libspng.org for details.\n"
                              "libspng is used under the BSD 2-Clause license.",
                              QString());
            info->add_library("libdeflate",
                              "This software uses the libdeflate library to compress PNG images.\n"
                              "libdeflate is used under the MIT license.",
                              QString());
        }
        // Runs last, since the list fixes its size from the entries present at this moment.
        info->exec();
    };
}

dialog_3rd_part_lib_info::dialog_3rd_part_lib_info(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About 3rd party libraries"));
    setStyleSheet("QDialog{background-color:rgb(47,47,47); color:rgb(198,213,210);}");
    layout_main = new QVBoxLayout(this);
    layout_main->setContentsMargins(20, 10, 20, 10);
    layout_main->setSpacing(10);
    auto* heading =
        new QLabel(tr("%1 uses the following open source and/or 3rd party libraries:").arg(QGuiApplication::applicationDisplayName()),
                   this);
    heading->setStyleSheet("font-size:16px;");
    layout_main->addWidget(heading);
    // The Qt entry is added here, so it comes first in every list. qVersion() names the library
    // loaded at run time, which with dynamic linking can differ from the one compiled against.
    add_library(QStringLiteral("Qt ") + QString::fromLatin1(qVersion()),
                tr("This software dynamically links to Qt which is licensed under the LGPL license.") + "\n" +
                    tr("The source code for Qt SDK can be found at %1.").arg("https://download.qt.io"),
                QString());
}

void dialog_3rd_part_lib_info::add_library(const QString& name, const QString& description,
                                           const QString& license_path)
{
    auto* entry = new QVBoxLayout();
    entry->setContentsMargins(0, 0, 0, 0);
    entry->setSpacing(5);
    auto* title = new QLabel(name, this);
    title->setStyleSheet("font-size:14px; font-weight:bold;");
    entry->addWidget(title);
    auto* text = new QLabel(description, this);
    text->setStyleSheet("font-size:12px;");
    entry->addWidget(text);
    if (!license_path.isEmpty()) {
        auto* license = new QTextEdit(this);
        license->setReadOnly(true);
        QFile file(license_path);
        // A file that cannot be opened puts its path into the text box, so the failure shows in
        // the dialog and the entry still appears.
        if (file.open(QIODevice::ReadOnly))
            license->setPlainText(QString::fromUtf8(file.readAll()));
        else
            license->setPlainText("Could not open license text resource at " + license_path);
        entry->addWidget(license);
    }
    layout_main->addLayout(entry);
}

int dialog_3rd_part_lib_info::exec()
{
    // Measured here and not in the constructor, because each add_library() call makes the content
    // taller.
    setFixedSize(sizeHint());
    return QDialog::exec();
}

} // namespace kiv
