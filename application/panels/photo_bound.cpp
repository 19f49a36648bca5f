/*
 * Drops delayed work once the engine's photo serial differs from the one noted when the work was
 * scheduled.
 */
#include "panels/photo_bound.h"
#include "engine/keying_engine.h"
#include <QTimer>
#include <utility>

std::function<bool()> still_on_this_photo(const keying_engine& engine)
{
    // The serial is copied but the engine is held by reference, so it must outlive the returned
    // function.
    return [&engine, shown = engine.shown_photo_serial()] { return engine.shown_photo_serial() == shown; };
}

void run_later_on_this_photo(QObject* context, int ms, const keying_engine& engine, std::function<void()> work)
{
    QTimer::singleShot(ms, context, [same_photo = still_on_this_photo(engine), work = std::move(work)] {
        if (same_photo())
            work();
    });
}
