#pragma once
// For a test that points the window's panel controls at controls of its own:
// the window's own come back when this goes. Declare it after the test's
// controls, so that it goes first: the window's destructor still reads them.
#include "panels/panel_controls.h"

namespace kiv_test {

class panel_controls_restore {
public:
    explicit panel_controls_restore(panel_controls& window) : window_(window), saved_(window) {}
    ~panel_controls_restore() { window_ = saved_; }
    panel_controls_restore(const panel_controls_restore&) = delete;
    panel_controls_restore& operator=(const panel_controls_restore&) = delete;

private:
    panel_controls& window_;
    const panel_controls saved_;
};

} // namespace kiv_test
