// The output stem and the output folder before a save.
#include "workflow/photo_workflow.h"
#include "workflow/output_naming.h"
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString pictures_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

} // namespace

// Works out the stem anew from save_folder, the postfix setting and photo_path, so it has to run
// again after one of them changes. A refused postfix is replaced for this stem only; the setting
// itself is not rewritten.
void photo_workflow::set_output_filename()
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
    // The postfix check does not cover the photo's own name: "..jpg" has the base ".", which with
    // an empty postfix names the folder itself.
    if (!photo_path.isEmpty() && !lies_in_folder(stem, folder)) {
        qWarning("set_output_filename: '%s' would lie outside the output folder '%s'.", qUtf8Printable(stem),
                 qUtf8Printable(folder));
        stem = folder + "untitled" + postfix;
    }
    output_name = stem;
    emit output_name_changed(stem);
}

// Whether the host has an output field decides, not its content: an empty field gives an empty
// stem, not output_name.
QString photo_workflow::output_stem_text() const
{
    const workflow_options panels = host_.options();
    return panels.has_output_field ? panels.output_field_text : output_name;
}

// Changes save_folder for good, to its cleaned form or to the "output" folder below it. On false
// the stem has not been rebuilt, so the save should not go on with it.
bool photo_workflow::prepare_output_folder()
{
    save_folder = output_folder_path(save_folder, pictures_folder());
    if (!QDir().mkpath(save_folder))
        return false;
    const QString photo_dir = photo_path.isEmpty() ? QString() : output_folder_path(QFileInfo(photo_path).absolutePath(), QString());
    if (!photo_dir.isEmpty() && save_folder == photo_dir) {
        // Results never land among the photos themselves.
        const QString output = save_folder + "output/";
        if (!QDir().mkpath(output))
            return false;
        save_folder = output;
    }
    // Comes last because the stem is built from the save_folder settled above; it also announces
    // the new name through output_name_changed.
    set_output_filename();
    return true;
}
