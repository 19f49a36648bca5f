#pragma once
// Work a control sets off for later belongs to the photo shown when it was
// set off: when a load, a step or a reset has replaced that photo by the time
// the work comes due, the work is dropped, so that it never acts on the photo
// that came instead (which brings its own values and its own refresh).
#include <functional>

class QObject;
class keying_engine;

// Whether the photo shown when this was called is still shown.
std::function<bool()> still_on_this_photo(const keying_engine& engine);

// Runs work ms from now, bound to context (nothing runs once it is gone),
// unless the photo shown now has been replaced by then.
void run_later_on_this_photo(QObject* context, int ms, const keying_engine& engine, std::function<void()> work);
