/*
 * Start calls set and stop calls clear one flag per activity kind, which the held queries read
 * back.
 */
#include "kiv/ui/app_nap_manager.h"

namespace kiv {

struct app_nap_manager::activities {
    bool user = false;
    bool background = false;
};

app_nap_manager::app_nap_manager() : d(std::make_unique<activities>()) {}

// Defaulted here because unique_ptr's deleter needs activities to be complete.
app_nap_manager::~app_nap_manager() = default;

void app_nap_manager::start_user(const QString&)
{
    // A flag, not a count: one stop undoes two starts.
    d->user = true;
}

void app_nap_manager::stop_user()
{
    d->user = false;
}

void app_nap_manager::start_background(const QString&)
{
    d->background = true;
}

void app_nap_manager::stop_background()
{
    d->background = false;
}

bool app_nap_manager::user_held() const
{
    return d->user;
}

bool app_nap_manager::background_held() const
{
    return d->background;
}

} // namespace kiv
