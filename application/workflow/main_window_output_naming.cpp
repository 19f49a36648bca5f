// The output stem, the output folder before a save, and the caption of the
// save panel's "Keep original size".
#include "window/main_window.h"
#include "workflow/output_naming.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString pictures_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

} // namespace

// Derives the stem from save_folder, the postfix setting and photo_path, keeps it in output_name
// and puts it into the edit field if there is one, replacing the text that stood there. The
// cleaned folder is not written back to save_folder here.
void MainWindow::set_output_filename()
{
    const QString folder = output_folder_path(save_folder, pictures_folder());
    QString postfix = settings.value("settings_file_postfix", default_output_postfix).toString();
    const QString problem = output_postfix_problem(postfix);
    if (!problem.isEmpty()) {
        // A postfix that leads elsewhere (a hand-edited settings file) is not used.
        qWarning("set_output_filename: the output postfix '%s' is refused: %s The postfix \"%s\" is used instead.",
                 qUtf8Printable(postfix), qUtf8Printable(problem), default_output_postfix);
        postfix = default_output_postfix;
    }
    QString stem = output_stem(folder, photo_path, postfix);
    // Without a photo the stem is the bare folder, which has no file name and would fail this
    // test. With one, an empty postfix and a photo called "...jpg" give the base "..", which
    // points at the parent folder.
    if (!photo_path.isEmpty() && !lies_in_folder(stem, folder)) {
        qWarning("set_output_filename: '%s' would lie outside the output folder '%s'.", qUtf8Printable(stem),
                 qUtf8Printable(folder));
        stem = folder + "untitled" + postfix;
    }
    output_name = stem;
    if (output_name_edit)
        output_name_edit->setText(stem);
}

QString MainWindow::output_stem_text() const
{
    return output_name_edit ? output_name_edit->text() : output_name;
}

// Returns false as soon as a folder cannot be created; save_folder may have changed by then, while
// output_name has not.
bool MainWindow::prepare_output_folder()
{
    save_folder = output_folder_path(save_folder, pictures_folder());
    if (!QDir().mkpath(save_folder))
        return false;
    const QString photo_dir = photo_path.isEmpty() ? QString() : output_folder_path(QFileInfo(photo_path).absolutePath(), QString());
    // Both sides come from output_folder_path and end in "/", so comparing the texts is enough.
    // Photos in /p and a save_folder of /p/ give /p/output/; a second call finds no match and adds
    // no further level.
    if (!photo_dir.isEmpty() && save_folder == photo_dir) {
        // Results never land among the photos themselves.
        const QString output = save_folder + "output/";
        if (!QDir().mkpath(output))
            return false;
        save_folder = output;
    }
    set_output_filename();
    return true;
}

void MainWindow::set_output_text()
{
    if (!size_mode_buttons)
        return;
    const QString plain = tr("Keep original size");
    QAbstractButton* target = nullptr;
    // The button is found by the start of its caption, since an earlier call may have appended the
    // size and ratio.
    for (QAbstractButton* button : size_mode_buttons->buttons())
        if (button->text().startsWith(plain))
            target = button;
    if (!target)
        return;
    if (!engine().photo) {
        target->setText(plain);
        return;
    }
    const bool background_image = main_view_background_type() == 3 && engine().background;
    const int width = background_image ? engine().background.width() : engine().photo_rotated.width();
    const int height = background_image ? engine().background.height() : engine().photo_rotated.height();
    target->setText(keep_original_size_caption(width, height));
}
