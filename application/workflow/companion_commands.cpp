// The commands the companion application sends over the local channel.
#include "kiv/base/global_storage.h"
#include "kiv/base/event_turns.h"
#include "kiv/base/loggable.h"
#include "kiv/ipc/ipc_v2.h"
#include "workflow/photo_workflow.h"
#include "workflow/ipc_arguments.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <cstdio>

using ipc_arguments::read;

namespace {

using flags = kiv::global_storage<std::string, bool>;

// How often the Quit's close looks again at newcomers still settling, and
// its end of the event loop at a close still to come.
constexpr int quit_poll_ms = 250;

// A peer's text as a log line may hold it: at most a few hundred characters.
QByteArray utf8(const QString& text)
{
    return kiv::loggable(text).toUtf8();
}

} // namespace

void photo_workflow::register_ipc_commands(kiv::ipc_v2& channel)
{
    // A peer's command runs unattended: a box would hold the channel until
    // someone at the screen answered it.
    // Its calls wait while a photo loads. Each is a stretch of its own: a
    // brush read or written waits for the metadata tool with events running,
    // and a newcomer loaded there would take the brush meant for the photo.
    this->channel = &channel;
    // A Quit is told at once, also while the calls wait (a question a person
    // has open holds them): the program is going, and nobody's answer is
    // waited for. A Quit dropped before it ran leaves the window attended.
    connect(&channel, &kiv::ipc_v2::call_received, this, &photo_workflow::call_received, Qt::UniqueConnection);
    connect(&channel, &kiv::ipc_v2::call_dropped, this, &photo_workflow::call_dropped, Qt::UniqueConnection);
    using void_member = void (photo_workflow::*)(const QVariantMap&);
    const auto unattended = [this](void_member handler) {
        return [this, handler](QVariantMap a) {
            workflow_host::unattended_scope scope(host_);
            const stretch_scope stretch(*this);
            (this->*handler)(a);
        };
    };
    channel.register_void_command("DoAction", unattended(&photo_workflow::ipc_do_action));
    channel.register_void_command("SetPath", unattended(&photo_workflow::ipc_set_path));
    channel.register_void_command("LoadFiles", unattended(&photo_workflow::ipc_load_files));
    channel.register_void_command("LoadBrush", unattended(&photo_workflow::ipc_set_brush));
    channel.register_void_command("SaveBrush", unattended(&photo_workflow::ipc_save_brush));
    // Whether the program is busy, and its version, are answered at once, also
    // behind calls that wait (held by a batch, say): a waiting call is work
    // still to run, which IsBusy counts. The other queries answer what the
    // calls before them set, so they keep their order.
    channel.register_query_command(
        "Query", [this](QVariantMap a) { return ipc_query(a); },
        [](const QVariantMap& a) {
            const QVariant value = a.value("Value");
            return value.type() == QVariant::String && (value == "IsBusy" || value == "Version");
        });
    channel.register_command("SaveBeforeFolderChange",
                             [this](QVariantMap a) { return ipc_save_before_folder_switch(a); });
}

void photo_workflow::ipc_do_action(const QVariantMap& arguments)
{
    static const char* signature = "void MainWindow::ipc_do_action(const kiv::ipc::IPCFunctionArgsType &)";
    qDebug("%s called", signature);
    if (!arguments.contains("Name")) {
        qCritical("%s: Invalid IPC message format. Does not contain \"Name\" key", signature);
        return;
    }
    QString name;
    if (ipc_arguments::text(arguments, "Name", signature, name) != read::ok)
        return;
    const QByteArray action = name.toUtf8();

    if (name == "ExportAllInFolder") {
        qDebug("IPC: %s called", action.constData());
        // Busy from here on, though the first step comes a turn later.
        if (!accept_save_folder())
            qInfo("IPC: %s: a folder is being saved already.", action.constData());
    } else if (name == "ActivateWindow") {
        qDebug("IPC: %s called", action.constData());
        host_.raise_window();
    } else if (name == "EnableAutoMode" || name == "DisableAutoMode") {
        qDebug("IPC: %s called", action.constData());
        const bool on = name == "EnableAutoMode";
        host_.set_auto_save(on);
        flags::set("remote_auto_mode", on);
        companion_said_how_to_work();
    } else if (name == "RefreshNewcomer") {
        qDebug("IPC: %s called", action.constData());
        refresh_detect_newcomer_list();
        emit thumbnails_changed();
    } else if (name == "Quit") {
        qDebug("IPC: %s called", action.constData());
        // Carried out from here on: nobody is asked anything any more.
        quit_carried_out = true;
        if (quits_waiting > 0)
            --quits_waiting;
        quit_announced();
        // The window's close handling runs before the event loop ends, as
        // unattended as the command that asked for it; busy until it has run.
        quit_close_pending = true;
        post_accepted(50, [this] { quit_step(true); });
        const QPointer<photo_workflow> alive(this);
        QTimer::singleShot(100, qApp, [alive] {
            if (alive)
                alive->quit_step(false);
            else
                QCoreApplication::quit();
        });
        kiv::let_events_run();
    } else if (name == "IgnoreOrientation") {
        bool enabled = false;
        if (ipc_arguments::flag(arguments, "Enabled", signature, enabled) == read::refused)
            return;
        qDebug("IPC: %s(%d) called", action.constData(), enabled ? 1 : 0);
        host_.set_ignore_orientation(enabled);
    } else {
        std::fprintf(stderr, "Unknown action for DoAction IPC Call: \"%s\"\n", utf8(name).constData());
        std::fflush(stderr);
    }
}

namespace {

// Whether the call is a Quit, read as the command reads its name when it
// runs: a call that would be refused then is no Quit now.
bool is_quit(const QString& command, const QVariantMap& arguments)
{
    QString name;
    return command == QLatin1String("DoAction") &&
           ipc_arguments::peek_text(arguments, QStringLiteral("Name"), name) == read::ok &&
           name == QLatin1String("Quit");
}

} // namespace

void photo_workflow::call_received(const QString& command, const QVariantMap& arguments)
{
    if (!is_quit(command, arguments))
        return;
    ++quits_waiting;
    quit_announced();
}

void photo_workflow::call_dropped(const QString& command, const QVariantMap& arguments)
{
    if (!is_quit(command, arguments) || quits_waiting == 0)
        return;
    if (--quits_waiting > 0 || quit_carried_out || !quit_coming)
        return;
    // The program is not going after all: the person is asked again.
    qInfo("IPC: The Quit was dropped before it ran: the program goes on, and questions are asked again.");
    quit_coming = false;
    host_.resume_questions();
}

void photo_workflow::quit_announced()
{
    if (!quit_coming)
        qInfo("IPC: Quit received: what a person has open ends unanswered, keeping their work.");
    quit_coming = true;
    host_.end_questions();
}

void photo_workflow::quit_step(bool close)
{
    // A photo that loads (a newcomer, say) is finished and saved first: the
    // window must not go in the middle of its save.
    if (put_off_during_stretch([this, close] { quit_step(close); }))
        return;
    if (!close) {
        // The close, with its save, comes first.
        if (quit_close_pending) {
            const QPointer<photo_workflow> alive(this);
            QTimer::singleShot(quit_poll_ms, qApp, [alive] {
                if (alive)
                    alive->quit_step(false);
                else
                    QCoreApplication::quit();
            });
            return;
        }
        QCoreApplication::quit();
        return;
    }
    // The last photos of a shoot may have arrived just now: they are loaded
    // and saved before the window goes.
    if (newcomers_before_quit()) {
        post_accepted(quit_poll_ms, [this] { quit_step(true); });
        return;
    }
    quit_close_pending = false;
    workflow_host::unattended_scope scope(host_);
    host_.close_window();
}

void photo_workflow::ipc_set_path(const QVariantMap& arguments)
{
    static const char* signature = "void MainWindow::ipc_set_path(const QVariantMap &)";
    qDebug("%s called", signature);
    if (!arguments.contains("Name") || !arguments.contains("Value")) {
        qCritical("%s: Invalid IPC message format. Does not contain \"Name\" and \"Value\" keys", signature);
        return;
    }
    QString name, value;
    if (ipc_arguments::text(arguments, "Name", signature, name) != read::ok ||
        ipc_arguments::text(arguments, "Value", signature, value) != read::ok)
        return;
    if (name != "ExportLocation") {
        qCritical("%s: Unknown path name '%s'. Value is '%s'", signature, utf8(name).constData(),
                  utf8(value).constData());
        return;
    }
    if (!ipc_arguments::accept_path(value, signature, "Export location"))
        return;
    if (!value.endsWith('/'))
        value += '/';
    qInfo("IPC: Setting export location");
    emit output_name_changed(value);
    save_folder = value;
}

void photo_workflow::ipc_load_files(const QVariantMap& arguments)
{
    static const char* signature = "void MainWindow::ipc_load_files(const QVariantMap &)";
    qDebug("%s called", signature);
    if (!arguments.contains("Photo")) {
        std::fprintf(stderr, "%s Invalid IPC message format. Does not contain \"Photo\" key\n", signature);
        std::fflush(stderr);
        return;
    }
    QString photo;
    if (ipc_arguments::text(arguments, "Photo", signature, photo) != read::ok ||
        !ipc_arguments::accept_path(photo, signature, "Photo"))
        return;
    // The strip follows within the load's stretch.
    const stretch_scope stretch(*this);
    const unasked_load_scope unasked(*this);
    // The edits of the photo being left reach its brush file before the load
    // reads a brush, also when the peer names the photo that is open: its
    // load reads that file back.
    load_photo(photo, true, true, true, [this] { return leave_brush(); });
    tell_if_not_loaded(photo);
    emit thumbnails_changed();
}

void photo_workflow::ipc_set_brush(const QVariantMap& arguments)
{
    static const char* signature = "void MainWindow::ipc_set_brush(const QVariantMap &)";
    qDebug("%s called", signature);
    if (!arguments.contains("Filename")) {
        qCritical("%s: Invalid IPC message format. Does not contain \"Filename\" key", signature);
        return;
    }
    QString file;
    if (ipc_arguments::text(arguments, "Filename", signature, file) != read::ok)
        return;
    if (file.isEmpty()) {
        remote_brush_path.clear();
        qCritical("%s: Filename is empty or can't be converted to string", signature);
        return;
    }
    bool keep = false;
    if (!ipc_arguments::accept_path(file, signature, "Brush file") ||
        ipc_arguments::flag(arguments, "ForceKeepBrush", signature, keep) == read::refused)
        return;
    remote_brush_path = file;
    force_keep_brush = keep;
    qInfo("%s: Loading brush '%s', force keep: %d", signature, utf8(file).constData(), keep ? 1 : 0);
    load_brush(true, file);
    const int width = engine().working_photo().width(), height = engine().working_photo().height();
    if (width != 0 && height != 0) {
        if (engine().brush_layer.width != width || engine().brush_layer.height != height)
            engine().brush_layer = engine().brush_layer.scaled_bilinear(width, height);
        engine().update_images();
    }
}

void photo_workflow::ipc_save_brush(const QVariantMap& arguments)
{
    static const char* signature = "void MainWindow::ipc_save_brush(const QVariantMap &)";
    QString file;
    if (ipc_arguments::text(arguments, "FileName", signature, file) == read::refused)
        return;
    if (file.isEmpty()) {
        qDebug("%s called", signature);
        save_brush(false, QString());
        return;
    }
    qDebug("%s(%s) called", signature, utf8(file).constData());
    if (!ipc_arguments::accept_target_path(file, signature, "Brush file"))
        return;
    // The peer names the file: it may only ever be a brush file, never a
    // photo or anything else that a wrong name would overwrite. What stands
    // there already is judged by the brush writer, as for every brush.
    if (QFileInfo(file).suffix().toLower() != "brush") {
        qCritical("%s: '%s' is not a \".brush\" file. Refused.", signature, utf8(file).constData());
        return;
    }
    save_brush(false, file);
}

QVariant photo_workflow::ipc_query(const QVariantMap& arguments) const
{
    static const char* signature = "QVariant MainWindow::ipc_query(const QVariantMap &) const";
    qDebug("%s called", signature);
    QString value;
    if (ipc_arguments::text(arguments, "Value", signature, value) == read::refused)
        return QVariant();
    if (value == "AutoModeActive")
        return flags::get("remote_auto_mode", false);
    if (value == "Version")
        return QCoreApplication::applicationVersion();
    if (value == "IsBusy") {
        const bool answer = busy();
        qDebug("ipc_query IsBusy=%d (is_busy_saving=%d, batch=%d, is_busy_newcomer_queue=%d, under way=%d, "
               "to come=%d).",
               answer ? 1 : 0, is_busy_saving ? 1 : 0, batch_running() ? 1 : 0, is_busy_newcomer_queue ? 1 : 0,
               stretches_running, int(after_stretch.size()) + posted_work);
        return answer;
    }
    if (value == "NeedsSaveBeforeFolderSwitch")
        return bool(engine().photo) && host_.options().auto_save &&
               !settings.value("auto_save_only_when_loading", false).toBool();
    qCritical("%s: Unknow value '%s'.", signature, utf8(value).constData());
    return QVariant();
}

QVariant photo_workflow::ipc_save_before_folder_switch(const QVariantMap&) const
{
    static const char* signature = "QVariant MainWindow::ipc_save_before_folder_switch(const QVariantMap &) const";
    qDebug("%s called", signature);
    if (settings.value("auto_save_only_when_loading", false).toBool()) {
        qDebug("%s: Not necessary: Automatically saving right after image is loaded.", signature);
        return false;
    }
    if (!host_.options().auto_save)
        return false;
    if (!engine().photo) {
        qDebug("%s: Not necessary: No input image.", signature);
        return false;
    }
    qDebug("%s: Saving result.", signature);
    // Accepted now: busy until the save has ended.
    auto* workflow = const_cast<photo_workflow*>(this);
    workflow->post_accepted(0, [workflow] {
        workflow_host::unattended_scope scope(workflow->host_);
        workflow->save_single(false);
    });
    return true;
}
