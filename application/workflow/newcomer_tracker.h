#pragma once
// Decides when a file that appeared in the watched folder is complete. Camera
// software and copies write a file over some time; loading it before the last
// byte arrived keys a half picture. A newcomer is ready once its size and
// modification time have stayed the same over several polls spread over a
// short time. An empty file is never ready (writers create, then fill), but
// it is being written as long as it is new: a camera link opens the file
// first and fills it a moment later.
// A copy may also pause for longer than that: a newcomer that could not be
// read is passed over until its size or time changes, then tried again.
#include <QString>
#include <QtGlobal>
#include <map>
#include <set>
#include <vector>

class newcomer_tracker {
public:
    // Sightings with the same size and time, and the least time between the
    // first and the last of them.
    static constexpr int stable_polls = 3;
    static constexpr qint64 settle_ms = 1000;
    // How long a file that stays empty counts as being written: longer than
    // the companion's Quit waits for newcomers, so that one created just
    // before a Quit is waited for and named. One empty for longer was left
    // by a writer that gave up; it is looked at again once it changes.
    static constexpr qint64 empty_patience_ms = 30000;

    // Looks at the files of a listing that are not known yet (full paths) at
    // the time now_ms (any steady clock) and returns those that have settled,
    // in path order; while a file that holds data is still being written, the
    // ones after it in path order wait for it. Files that are no longer among
    // them are forgotten.
    std::vector<QString> poll(const std::set<QString>& unknown, qint64 now_ms);

    // The newcomer is being loaded: it is no longer waiting, and its size and
    // time as last seen are kept for refuse().
    void start_loading(const QString& path);
    // The newcomer just loaded could not be read: it is passed over until its
    // size or time differs from what they were when it was loaded. True the
    // first time a path is refused (it is reported once), false after that.
    bool refuse(const QString& path);

    // A refused newcomer changed or went away since it was refused. Writing
    // into a file does not change its folder, so nothing else tells.
    bool refused_changed() const;

    // Newcomers seen and not ready yet.
    bool waiting() const { return !pending.empty(); }
    // Newcomers still being written, empty ones among them: the ones about
    // to be handled.
    bool settling() const;
    // The newcomers seen, not loaded and still being written, in path order.
    // One that could not be read was reported then and is not among them.
    std::vector<QString> unhandled() const;
    void clear();

private:
    struct sighting {
        qint64 size = -1;
        qint64 modified_ms = 0;
        qint64 since_ms = 0; // first sighting with this size and time
        int count = 0;       // sightings with this size and time
    };
    // Whether the newcomer, as last seen, is still being written.
    bool being_written(const sighting& s) const;

    std::map<QString, sighting> pending;
    qint64 last_poll_ms = 0;
    QString loading_path;
    sighting loading;
    std::map<QString, sighting> refused; // by the size and time they were refused at
    std::set<QString> reported;          // refused at least once, while still unknown
};
