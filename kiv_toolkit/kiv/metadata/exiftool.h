#pragma once
#include "kiv/base/exif_tag_map.h"
#include "kiv/base/process_activity.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class QEvent;
class QProcess;
class QThread;
class QTimer;

namespace kiv {

enum class exif_error : int {
    timed_out = 0,   // no answer within the caller's time limit
    tool_failed = 1, // the tool could not be started, died, or refused the request
    given_up = 2,    // the tool was found stuck earlier and is given up on: not asked
};

// The awaitable answer to one request sent to the metadata tool. Made by
// kiv::exiftool::start_task; the caller owns it and deletes it once it has
// taken the answer (after a failed await, kiv::exiftool::release_task first).
class exif_response : public QObject {
    Q_OBJECT
public:
    exif_response();
    ~exif_response() override;

    // Waits up to ms milliseconds, handling the calling thread's non-input
    // events meanwhile. True when the answer arrived and was not aborted.
    bool await(int ms);
    void abort();
    bool is_ready() const;
    bool is_aborted() const;
    // True once the request failed (timed out or the tool failed).
    bool has_failed() const;
    // Why it failed, once it has.
    kiv::exif_error failure() const;
    QByteArray get_data() const;

    void mark_ready();
    void mark_error(kiv::exif_error e);

    const int id;
    const qint64 created_ms;

signals:
    void ready(kiv::exif_response* request);
    void error(kiv::exif_error e);
    void finished();

private:
    friend class exiftool_worker;
    // Worker side: store the answer and signal; the last touch of the worker.
    void deliver(const QByteArray& answer);
    void settle();

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::atomic<bool> answered{false};
    std::atomic<bool> aborted{false};
    std::atomic<bool> failed{false};
    std::atomic<int> failed_as{int(exif_error::tool_failed)};
    bool settled = false; // guarded by mutex: the worker no longer touches this response
    QByteArray data;      // guarded by mutex
};

// Owns the long-lived exiftool process; lives on the "Exiftol IO Worker"
// thread and answers one request at a time, in the order they were queued.
class exiftool_worker : public QObject {
    Q_OBJECT
public:
    explicit exiftool_worker(QObject* parent = nullptr);
    ~exiftool_worker() override;

    bool write(const QString& text);
    QByteArray gen_execute(int id) const;
    QByteArray gen_marker(int id) const;

    std::atomic<bool> verbose_log{false};
    std::atomic<bool> ping{false};

public slots:
    bool start();
    bool shutdown();
    void add_task(kiv::exif_response* response, const QByteArray& data);
    void execute_task();
    void read_output();
    bool send_restart();
    void verbose(bool value = true);
    void do_ping(bool value = true);
    // The caller gave up on this response: forget it. When it is the request
    // in flight and kill_tool is set (a time-out), the tool is presumed hung
    // and is ended; the next request starts it again.
    void release_task(kiv::exif_response* response, bool kill_tool);

protected:
    // Delivers the callers' blocking queued calls (tells ThreadSanitizer of
    // their hand-over; otherwise QObject's).
    bool event(QEvent* e) override;

private slots:
    void read_errors();
    void process_finished();
    void look_at_tool();

private:
    struct task {
        exif_response* response; // null once its caller gave up
        QByteArray data;
    };
    void fail_head(exif_error e);
    void fail_all(exif_error e);
    void end_tool();
    void watch_tool();
    void stop_watching();
    // The tool was found stuck (and ended): the rest of the queue fails at
    // once, and so does what comes until it is given its chance again.
    void found_stuck();

    QProcess* process;
    QTimer* watch_timer;
    std::unique_ptr<stuck_watch> watch; // while a request is in flight
    int restart_mode;
    std::deque<task> tasks;
    bool busy = false;
    bool shutting_down = false;
    QByteArray marker;
    QByteArray output;
};

// Creates the bridge's thread and worker on first use; otherwise does nothing.
void exiftool_worker_init();

// The metadata bridge. All members are static.
class exiftool : public QObject {
    Q_OBJECT
public:
    // Protocol (the bridge must be running: see exiftool_worker_init).
    static exif_response* start_task(const QByteArray& request);
    static void release_task(exif_response* response);
    static void shutdown();
    static void verbose(bool value);
    static void do_ping(bool value);

    // How long the tool may do nothing, and how much processor time it may
    // take, on one request (or its start) before it counts as stuck and is
    // ended, in milliseconds. A tool that is only slow because other programs
    // take the processor is waited for, up to twelve times as long on the
    // clock; the request builders wait that long and a little more.
    static int timeout();
    static void set_timeout(int ms);
    static qint64 clock_limit_ms();

    // Once the tool is found stuck (on a request or its start), it is given
    // up on: the requests that wait behind the stuck one and all that come
    // later fail at once (exif_error::given_up), rather than each waiting for
    // a tool started anew that may hang again, until the program gives it
    // its chance again (or shuts the bridge down).
    static bool given_up();
    static void give_another_chance();

    // Requests. ok (when given) tells a failed request (refused input, tool
    // failed or timed out) from a file that simply has no tags.
    static exif_tag_map read_tags(const QString& path, bool group_names = false, bool print = false,
                                  bool* ok = nullptr);
    static exif_tag_map read_specific_tags(const QString& path, const std::vector<QString>& tags,
                                           bool* ok = nullptr);
    // The tool reads and writes the whole file (write_file_tags in
    // png_tag_splice.h gives the same bytes without handing it a PNG's pixels).
    static bool write_tags(const QString& path, const exif_tag_map& tags);
    // The checks write_tags makes before it asks the tool (logged when refused).
    static bool tags_may_be_written(const QString& path, const exif_tag_map& tags);
    // Has the tool write these tags (filtered to what it may write) into a
    // small picture of its own in the temporary folder, once per process and
    // without waiting for it: the tool loads its writing modules on its first
    // write, which a photo's first save would otherwise wait for.
    static void prepare_writer(const exif_tag_map& tags);
    static bool write_application_info_to_exif(const QString& path);
    static void set_application_info(exif_tag_map& tags);
    static exif_tag_map remove_nonwriteable_tags(const exif_tag_map& tags, bool keep_file_name_tags);
};

} // namespace kiv

Q_DECLARE_METATYPE(kiv::exif_error)
