/*
 * Keeps one perl process running exiftool on a thread of its own and feeds it requests one at a
 * time. A request is posted to the worker as a blocking call, queued, written to the tool's
 * standard input with a numbered execute line, and its answer is cut out of standard output at the
 * matching ready line. The caller then waits on the response object, which the worker lets go of
 * by settling it. The bridge must exist before a request is sent, and a response whose wait failed
 * must be released before it is deleted. A tool found stuck is ended, and requests then fail at
 * once until the flag is cleared.
 */
#include "kiv/metadata/exiftool.h"
#include "kiv/base/event_turns.h"
#include "kiv/base/thread_handover.h"
#include "kiv/base/tied_process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QEvent>
#include <QMetaObject>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <chrono>

namespace kiv {
namespace {

// fetch_add hands out the old value, so ids start at 0 and differ between responses; -1 is left
// free for a request whose caller has withdrawn.
std::atomic<int> request_counter{0};
std::atomic<int> answer_timeout_ms{60000};
// Whether the tool was found stuck and is given up on.
std::atomic<bool> stuck{false};

// The bridge: created by the first request, gone again after shutdown.
std::mutex bridge_mutex;
// Set and cleared together with bridge_worker under bridge_mutex, so holding the lock and finding
// one of them non-null vouches for the other.
QThread* bridge_thread = nullptr;
exiftool_worker* bridge_worker = nullptr;

// Setting that names the exiftool script run through perl.
const char* const script_setting = "exiftool_script";
const char* const default_script = "/usr/bin/exiftool";

void register_types()
{
    // A static local is initialised once even when several threads arrive together. The names must
    // match the ones given to Q_ARG, because a queued call looks its argument types up by name.
    static const bool once = [] {
        qRegisterMetaType<kiv::exif_response*>("kiv::exif_response*");
        qRegisterMetaType<kiv::exif_error>("kiv::exif_error");
        return true;
    }();
    (void)once;
}

// Every call of the worker from another thread goes through here: a blocking
// queued call. Qt posts it under a lock and the caller waits on a semaphore
// that is released once the slot, its return value written, is done; the
// worker's event() is the other end. Both are futexes ThreadSanitizer does not
// see, so the hand-over is told to it at the worker's address.
template <typename... Args>
bool call_worker(exiftool_worker* worker, const char* slot, Args... args)
{
    handover_release(worker);
    // Blocks until the slot has returned, so calling this on the worker's own thread would
    // deadlock. The slot is found by its name at run time; false means that it could not be
    // invoked.
    const bool invoked = QMetaObject::invokeMethod(worker, slot, Qt::BlockingQueuedConnection, args...);
    handover_acquire(worker);
    return invoked;
}

} // namespace

// ---------------------------------------------------------------- response

exif_response::exif_response()
    : id(request_counter.fetch_add(1))
    , created_ms(QDateTime::currentMSecsSinceEpoch())
{
}

exif_response::~exif_response() = default;

// Alternates between running the caller's events and a short wait on the condition. The deadline
// is tested after the look at the state, so even await(0) notices an answer that is already there.
bool exif_response::await(int ms)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        // A thread without an event dispatcher has no events to run and just sleeps on the
        // condition.
        if (QThread::currentThread()->eventDispatcher())
            kiv::let_events_run(QEventLoop::ExcludeUserInputEvents, 10);
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Wake on the answer instead of spinning between event passes.
            changed.wait_for(lock, std::chrono::milliseconds(5), [this] { return settled || aborted.load(); });
            if (aborted.load())
                return false;
            // Waits for settled and not for answered: answered is set before the signals go out,
            // while the worker is still using this object. Returning earlier would let the caller
            // delete it under the worker.
            if (settled)
                return answered.load();
        }
        if (deadline.hasExpired())
            break;
    }
    // A time-out is recorded by the waiting side alone. The worker may still hold this pointer in
    // its queue, which is why exiftool::release_task has to come before the delete.
    answered.store(false);
    failed_as.store(int(exif_error::timed_out));
    failed.store(true);
    emit error(exif_error::timed_out);
    emit finished();
    return false;
}

void exif_response::abort()
{
    aborted.store(true);
    // Taking the mutex after the store closes the gap in which a waiter has tested its condition
    // but is not asleep yet and would miss the notification.
    std::lock_guard<std::mutex> lock(mutex);
    changed.notify_all();
}

bool exif_response::is_ready() const
{
    return answered.load() && !aborted.load();
}

bool exif_response::is_aborted() const
{
    return aborted.load();
}

bool exif_response::has_failed() const
{
    return failed.load();
}

// Meaningful only once has_failed() is true; before that it returns the initial tool_failed.
exif_error exif_response::failure() const
{
    return exif_error(failed_as.load());
}

QByteArray exif_response::get_data() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return data;
}

void exif_response::mark_ready()
{
    if (aborted.load())
        return;
    answered.store(true);
    emit ready(this);
    emit finished();
    settle();
}

void exif_response::mark_error(exif_error e)
{
    if (aborted.load())
        return;
    answered.store(false);
    // The reason is stored before the failed flag, so a thread that sees the failure also reads
    // the right reason.
    failed_as.store(int(e));
    failed.store(true);
    emit error(e);
    emit finished();
    settle();
}

// Runs on the worker's thread, and so do directly connected slots. Such a slot must not delete the
// response, because settle() still follows. An aborted response gets no signals but is settled all
// the same.
void exif_response::deliver(const QByteArray& answer)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        data = answer;
    }
    if (!aborted.load()) {
        answered.store(true);
        emit ready(this);
        emit finished();
    }
    settle();
}

void exif_response::settle()
{
    // Notifying with the mutex held keeps a waiter from leaving await() before the worker has
    // finished with the condition variable.
    std::lock_guard<std::mutex> lock(mutex);
    settled = true;
    changed.notify_all();
}

// ---------------------------------------------------------------- worker

exiftool_worker::exiftool_worker(QObject* parent)
    : QObject(parent)
    , process(new tied_process(this))
    , watch_timer(new QTimer(this))
    , restart_mode(0x33)
{
    // The timer and the process are children of the worker, so moveToThread takes them along and
    // their signals arrive on the worker's thread.
    watch_timer->setInterval(50);
    connect(watch_timer, &QTimer::timeout, this, &exiftool_worker::look_at_tool);
    process->setReadChannel(QProcess::StandardOutput);
    connect(process, &QProcess::readyReadStandardOutput, this, &exiftool_worker::read_output);
    connect(process, &QProcess::readyReadStandardError, this, &exiftool_worker::read_errors);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &exiftool_worker::process_finished);

    const QString script =
        QSettings().value(QString::fromLatin1(script_setting), QString::fromLatin1(default_script)).toString();
    process->setProgram(QStringLiteral("perl"));
    // The tool stays open and reads its arguments from standard input, one per line, so one
    // process serves many requests. The options after -common_args apply to each of them.
    process->setArguments({script, QStringLiteral("-stay_open"), QStringLiteral("1"), QStringLiteral("-@"),
                           QStringLiteral("-"), QStringLiteral("-common_args"), QStringLiteral("-charset"),
                           QStringLiteral("filename=utf8"), QStringLiteral("-args"), QStringLiteral("-sort"),
                           QStringLiteral("-fast"), QStringLiteral("-userParam"),
                           QStringLiteral("processOwner=%1").arg(QCoreApplication::applicationName())});
}

exiftool_worker::~exiftool_worker()
{
    shutdown();
}

bool exiftool_worker::event(QEvent* e)
{
    if (e->type() != QEvent::MetaCall)
        return QObject::event(e);
    // A caller's call (call_worker): what it did before the call is ours now,
    // and what the slot did, its return value included, goes back with the
    // semaphore Qt releases after this returns.
    handover_acquire(this);
    const bool handled = QObject::event(e);
    handover_release(this);
    return handled;
}

// For id 7 this gives "-execute7" on a line of its own. The leading newline closes the last
// argument of a request that does not end in one; the tool answers with "{ready7}".
QByteArray exiftool_worker::gen_execute(int id) const
{
    return "\n-execute" + QByteArray::number(id) + "\n";
}

QByteArray exiftool_worker::gen_marker(int id) const
{
    return "{ready" + QByteArray::number(id) + "}\n";
}

bool exiftool_worker::start()
{
    // Leftover bytes of an earlier process must not be taken for the start of the new one's first
    // answer.
    output.clear();
    process->start(QIODevice::ReadWrite);
    // A start that is only slow because other programs take the processor
    // is waited for; a child that gets nowhere is not.
    stuck_watch starting(exiftool::timeout(), exiftool::timeout(), exiftool::clock_limit_ms());
    starting.follow(process->processId());
    // Waits in slices of 50 ms so that the watch can judge the child in between. The loop ends
    // when the process runs, when it has failed, or when the watch no longer finds it working.
    while (process->state() == QProcess::Starting && !process->waitForStarted(50) &&
           starting.look() == stuck_watch::verdict::working) {
    }
    const bool started = process->state() == QProcess::Running;
    if (!started) {
        // Still Starting here means that the watch gave up on the child, which marks the tool as
        // stuck. A start that failed outright, such as a missing perl, merely returns false and is
        // tried again for the next request.
        const bool got_nowhere = process->state() == QProcess::Starting;
        qWarning("%s: Could not start exiftool: %s (%d).", Q_FUNC_INFO,
                 got_nowhere ? "it got nowhere" : qUtf8Printable(process->errorString()), int(process->error()));
        end_tool();
        if (got_nowhere)
            found_stuck();
    }
    return started;
}

void exiftool_worker::end_tool()
{
    if (process->state() == QProcess::NotRunning)
        return;
    const bool was_shutting_down = shutting_down;
    // waitForFinished can emit finished from inside this call. With the flag raised,
    // process_finished returns at once instead of failing the head request and starting a new
    // tool. The earlier value is put back because shutdown may have set it.
    shutting_down = true;
    process->kill();
    process->waitForFinished(5000);
    shutting_down = was_shutting_down;
}

void exiftool_worker::watch_tool()
{
    const int limit = exiftool::timeout();
    // Each request gets a fresh watch, so time spent on earlier ones does not count against it.
    // The idle and processor limits are the same value.
    watch = std::make_unique<stuck_watch>(limit, limit, exiftool::clock_limit_ms());
    watch->follow(process->processId());
    watch_timer->start();
}

void exiftool_worker::stop_watching()
{
    watch_timer->stop();
    watch.reset();
}

void exiftool_worker::look_at_tool()
{
    // A tick may still arrive after the request it was meant for is done; it just turns the timer
    // off.
    if (!busy || !watch || tasks.empty()) {
        stop_watching();
        return;
    }
    // Bytes of the request not yet handed to the tool are this side's delay,
    // not the tool's idleness.
    const stuck_watch::verdict verdict = watch->look(process->bytesToWrite() > 0);
    if (verdict == stuck_watch::verdict::working)
        return;
    const char* what = verdict == stuck_watch::verdict::computed_too_long ? "computed for %lld ms without an answer"
                       : verdict == stuck_watch::verdict::idle_too_long   ? "did nothing for %lld ms"
                                                                          : "gave no answer in %lld ms";
    const long long ms = verdict == stuck_watch::verdict::computed_too_long ? watch->processor_used_ms()
                         : verdict == stuck_watch::verdict::idle_too_long   ? watch->idle_ms()
                                                                            : watch->elapsed_ms();
    const exif_response* head = tasks.front().response;
    qWarning("%s: exiftool %s on request %d; ending it.", Q_FUNC_INFO,
             qUtf8Printable(QString::asprintf(what, ms)), head ? head->id : -1);
    stop_watching();
    // The marker is cleared before the tool is ended, because output read during the wait could
    // otherwise complete the request. Whatever arrives then is dropped by output.clear().
    busy = false;
    marker.clear();
    end_tool();
    output.clear();
    // The head fails before the stuck flag is raised, so it reports timed_out while those behind
    // it report given_up.
    fail_head(exif_error::timed_out);
    found_stuck();
    // What waits behind fails at once: the tool is given up on.
    execute_task();
}

void exiftool_worker::found_stuck()
{
    // exchange tells whether the flag was already up, so the warning is logged once per stuck
    // period.
    if (stuck.exchange(true))
        return;
    qWarning("%s: exiftool is stuck: what is still asked of it goes without it until it is given its chance again.",
             Q_FUNC_INFO);
}

bool exiftool_worker::write(const QString& text)
{
    if (process->state() != QProcess::Running) {
        qWarning("%s: Not writing: Process is not running.", Q_FUNC_INFO);
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    if (verbose_log.load())
        qDebug("%s: Writing '%s' to process.", Q_FUNC_INFO, bytes.constData());

    const qint64 size = bytes.size();
    qint64 written = 0;
    int attempts = 0;
    // Goes on from the offset reached so far, since a write may take only part of the bytes. After
    // 11 attempts the rest is given up and false is returned.
    for (int attempt = 0; attempt <= 10 && written < size; ++attempt) {
        ++attempts;
        const qint64 n = process->write(bytes.constData() + written, size - written);
        if (n == -1)
            qWarning("%s: Failed to write to process: %s (%d).", Q_FUNC_INFO,
                     qUtf8Printable(process->errorString()), int(process->error()));
        else
            written += n;
    }
    if (written != size)
        qCritical("%s: Couldn't write all data. Wrote %lld/%lld bytes after %d attempts.", Q_FUNC_INFO,
                  static_cast<long long>(written), static_cast<long long>(size), attempts);
    return written == size;
}

// Returns once the request is queued or sent, not when it is answered. The caller is blocked
// meanwhile, so a tool started on this path keeps it waiting too.
void exiftool_worker::add_task(exif_response* response, const QByteArray& data)
{
    tasks.push_back({response, data});
    execute_task();
}

void exiftool_worker::execute_task()
{
    // Sends at most one request. Each failure removes the head before the next pass, so the loop
    // ends with a request in flight or an empty queue.
    while (!busy && !tasks.empty() && !shutting_down) {
        // Tested on each pass because start() below may itself find the tool stuck; the remaining
        // requests then fail without another start.
        if (exiftool::given_up()) {
            fail_head(exif_error::given_up);
            continue;
        }
        // A tool that died or never started is started again for the next request.
        if (process->state() != QProcess::Running && !start()) {
            fail_head(exif_error::tool_failed);
            continue;
        }
        busy = true;
        const task& head = tasks.front();
        const int id = head.response ? head.response->id : -1;
        marker = gen_marker(id);
        QByteArray text = head.data + gen_execute(id);
        const int nul = text.indexOf('\0');
        if (nul >= 0)
            text.truncate(nul);
        if (!write(QString::fromUtf8(text))) {
            // Nothing will ever answer a request the tool did not get.
            busy = false;
            fail_head(exif_error::tool_failed);
        } else {
            watch_tool();
        }
    }
}

// Collects output in blocks and searches the whole buffer, since a marker may be split between two
// blocks.
void exiftool_worker::read_output()
{
    while (process->bytesAvailable() > 0) {
        char buffer[2048];
        const qint64 n = process->read(buffer, sizeof buffer);
        if (n < 0) {
            qWarning("%s: Reading process output failed: %s (%d).", Q_FUNC_INFO,
                     qUtf8Printable(process->errorString()), int(process->error()));
            continue;
        }
        output.append(buffer, int(n));

        for (;;) {
            // The marker counts only at the start of a line: a tag value may
            // contain the same text.
            int p = -1;
            for (int from = 0; !marker.isEmpty();) {
                const int at = output.indexOf(marker, from);
                if (at < 0)
                    break;
                // With "{ready7}" as the marker line, the output "Title: {ready7}\n{ready7}\n"
                // matches first at 7, after a space, and is passed over. The match at 16 follows a
                // newline, so the answer is the first 16 bytes. Position 0 is an empty answer.
                if (at == 0 || output.at(at - 1) == '\n') {
                    p = at;
                    break;
                }
                from = at + 1;
            }
            if (p < 0)
                break;
            if (tasks.empty() || !busy) {
                qCritical("%s: Got expected output marker but the command queue is empty?", Q_FUNC_INFO);
                return;
            }
            const QByteArray answer = output.left(p);
            output.remove(0, p + marker.size());
            exif_response* response = tasks.front().response;
            // The request leaves the queue and the state is reset before deliver(), because the
            // caller may delete the response as soon as it is settled.
            tasks.pop_front();
            busy = false;
            marker.clear();
            stop_watching();
            if (response)
                response->deliver(answer);
            execute_task();
            // When the next request has been sent, the loop searches again with its marker;
            // otherwise there is nothing to look for.
            if (!busy)
                break;
        }
    }
}

// Error output is drained into the debug log and does not fail the request it belongs to.
void exiftool_worker::read_errors()
{
    const QByteArray text = process->readAllStandardError();
    qDebug("exiftool cerr: '%s'", text.constData());
}

// Handles an end nobody asked for. The request in flight fails, but the tool is not marked stuck,
// so execute_task starts it again for what is still queued.
void exiftool_worker::process_finished()
{
    if (shutting_down)
        return;
    stop_watching();
    if (busy) {
        qWarning("%s: exiftool ended while a request was in flight.", Q_FUNC_INFO);
        busy = false;
        marker.clear();
        fail_head(exif_error::tool_failed);
    }
    output.clear();
    execute_task();
}

void exiftool_worker::fail_head(exif_error e)
{
    if (tasks.empty())
        return;
    exif_response* response = tasks.front().response;
    // Removed before it is failed, so the queue holds no pointer to a response that its caller may
    // now delete.
    tasks.pop_front();
    if (response)
        response->mark_error(e);
}

void exiftool_worker::fail_all(exif_error e)
{
    while (!tasks.empty())
        fail_head(e);
    busy = false;
    marker.clear();
}

// A response that is no longer queued has been answered or failed already, and the loop then finds
// nothing to do.
void exiftool_worker::release_task(exif_response* response, bool kill_tool)
{
    for (auto it = tasks.begin(); it != tasks.end(); ++it) {
        if (it->response != response)
            continue;
        // A request that has not been sent can simply be dropped; the tool knows nothing of it.
        if (it != tasks.begin() || !busy) {
            tasks.erase(it);
            return;
        }
        if (!kill_tool) {
            // Its answer is still on the way; drop it when it comes.
            it->response = nullptr;
            return;
        }
        qWarning("%s: No answer to request %d in time; ending exiftool.", Q_FUNC_INFO, response->id);
        // No error is signalled here, since the caller has already given up. The requests behind
        // this one fail through execute_task, which sees the stuck flag.
        tasks.pop_front();
        busy = false;
        marker.clear();
        stop_watching();
        end_tool();
        output.clear();
        found_stuck();
        execute_task();
        return;
    }
}

bool exiftool_worker::shutdown()
{
    stop_watching();
    shutting_down = true;
    // Both cases allow about 5 seconds of asking: 5 passes of 1000 ms when busy, 25 of 200 ms when
    // idle. The last pass kills instead of terminating.
    const int wait_ms = busy ? 1000 : 200;
    const int passes = busy ? 5 : 25;
    int r = 0;
    while (process->state() != QProcess::NotRunning && r < passes) {
        if (!write(QStringLiteral("-stay_open\n0\n")))
            qDebug("%s: Failed to write close command.", Q_FUNC_INFO);
        if (process->waitForFinished(wait_ms)) {
            qDebug("%s: Process finished on iteration %d", Q_FUNC_INFO, r);
            continue;
        }
        if (r < passes - 1) {
            qDebug("%s: Sending termination signal to process.", Q_FUNC_INFO);
            process->terminate();
        } else {
            qDebug("%s: Sending kill signal to process.", Q_FUNC_INFO);
            process->kill();
            process->waitForFinished(5000);
        }
        ++r;
    }
    qDebug("%s: Did %d iterations, state: %d", Q_FUNC_INFO, r, int(process->state()));
    // Nobody will answer what is still queued: let its callers go now.
    fail_all(exif_error::tool_failed);
    output.clear();
    shutting_down = false;
    return process->state() == QProcess::NotRunning;
}

bool exiftool_worker::send_restart()
{
    while (process->state() != QProcess::NotRunning) {
        write(QStringLiteral("-stay_open\n0\n"));
        if (!process->waitForFinished(500)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    output.clear();
    process->start(QIODevice::OpenMode(restart_mode));
    qDebug("%s: Waiting for exiftool to start.", Q_FUNC_INFO);
    if (!process->waitForStarted(5000))
        qWarning("%s: Could not start exiftool: %s (%d).", Q_FUNC_INFO, qUtf8Printable(process->errorString()),
                 int(process->error()));
    return process->state() == QProcess::Running;
}

void exiftool_worker::verbose(bool value)
{
    verbose_log.store(value);
}

void exiftool_worker::do_ping(bool value)
{
    ping.store(value);
}

// ---------------------------------------------------------------- bridge

void exiftool_worker_init()
{
    std::lock_guard<std::mutex> lock(bridge_mutex);
    if (bridge_worker)
        return;
    register_types();

    bridge_thread = new QThread;
    bridge_thread->setObjectName(QStringLiteral("Exiftol IO Worker"));
    bridge_thread->start(QThread::InheritPriority);

    // Created without a parent, because an object that has one cannot be moved to another thread.
    bridge_worker = new exiftool_worker;
    bridge_worker->moveToThread(bridge_thread);

    // A failed start is only logged. The bridge stays up, and a later request makes execute_task
    // try again unless the tool was found stuck.
    bool started = false;
    if (!call_worker(bridge_worker, "start", Q_RETURN_ARG(bool, started)))
        qWarning("Failed to call start method on exiftool worker");
    qInfo("%s: Worker started: %s", Q_FUNC_INFO, started ? "Ok" : "Failed");

    // The direct connection finishes the shutdown before aboutToQuit returns, when no event loop
    // can be relied on. With the thread as context, the connection goes away when that object is
    // deleted.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, bridge_thread, &exiftool::shutdown,
                         Qt::DirectConnection);
}

exif_response* exiftool::start_task(const QByteArray& request)
{
    register_types();
    auto* response = new exif_response;
    // Held during the blocking call, so shutdown cannot delete the worker in the middle of it;
    // requests from several threads are queued one after another.
    std::lock_guard<std::mutex> lock(bridge_mutex);
    if (!bridge_worker ||
        !call_worker(bridge_worker, "add_task", Q_ARG(kiv::exif_response*, response), Q_ARG(QByteArray, request))) {
        qWarning("%s: Failed to invoke add_task method in exiftool worker.", Q_FUNC_INFO);
        // Never queued, so nothing would ever answer it.
        response->mark_error(exif_error::tool_failed);
    }
    return response;
}

void exiftool::release_task(exif_response* response)
{
    if (!response)
        return;
    std::lock_guard<std::mutex> lock(bridge_mutex);
    if (!bridge_worker)
        return;
    // An aborted request leaves the tool running and its answer is discarded. Otherwise the wait
    // is taken to have timed out, and the tool is ended if this request is in flight.
    const bool kill_tool = !response->is_aborted();
    call_worker(bridge_worker, "release_task", Q_ARG(kiv::exif_response*, response), Q_ARG(bool, kill_tool));
}

void exiftool::shutdown()
{
    std::lock_guard<std::mutex> lock(bridge_mutex);
    // Makes a repeated call harmless, such as an explicit shutdown followed by aboutToQuit.
    if (!bridge_thread)
        return;
    bool stopped = false;
    if (!call_worker(bridge_worker, "shutdown", Q_RETURN_ARG(bool, stopped)))
        qWarning("Failed to call shutdown method on exiftool worker");
    qInfo("%s: Worker shutdown: %s", Q_FUNC_INFO, stopped ? "Ok" : "Failed");

    // Posted before quit() so that the worker is destroyed on its own thread, where its process
    // and timer live, at the latest when that thread finishes.
    bridge_worker->deleteLater();
    bridge_worker = nullptr;
    bridge_thread->quit();
    bridge_thread->wait(10000);
    bridge_thread->deleteLater();
    bridge_thread = nullptr;
    // The next bridge starts a tool of its own.
    stuck.store(false);
}

void exiftool::verbose(bool value)
{
    std::lock_guard<std::mutex> lock(bridge_mutex);
    // Writes the atomic directly instead of queuing a call. Without a bridge the setting is lost,
    // and a new worker starts with logging off.
    if (bridge_worker)
        bridge_worker->verbose_log.store(value);
}

void exiftool::do_ping(bool value)
{
    std::lock_guard<std::mutex> lock(bridge_mutex);
    if (bridge_worker)
        bridge_worker->ping.store(value);
}

int exiftool::timeout()
{
    return answer_timeout_ms.load();
}

// Applies from the next request or start; a watch that is already running keeps the limits it was
// made with.
void exiftool::set_timeout(int ms)
{
    answer_timeout_ms.store(ms);
}

bool exiftool::given_up()
{
    return stuck.load();
}

// Just clears the flag. The tool itself is started by the next request.
void exiftool::give_another_chance()
{
    if (stuck.exchange(false))
        qInfo("%s: exiftool is given its chance again.", Q_FUNC_INFO);
}

// The default of 60000 ms gives 720000 ms, or 12 minutes. Widening before the multiplication
// avoids overflow for timeouts above about 178 million ms.
qint64 exiftool::clock_limit_ms()
{
    // So that a tool given a twelfth of a processor throughout still answers.
    return qint64(timeout()) * 12;
}

} // namespace kiv
