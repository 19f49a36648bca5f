#pragma once
#include <QString>
#include <memory>

namespace kiv {

// Keeps the system from throttling the application while an activity is
// held. Linux has no such throttling, so this only keeps the bookkeeping:
// starting a held activity and stopping one that is not held do nothing.
class app_nap_manager {
public:
    app_nap_manager();
    ~app_nap_manager();
    app_nap_manager(const app_nap_manager&) = delete;
    app_nap_manager& operator=(const app_nap_manager&) = delete;

    void start_user(const QString& reason);
    void stop_user();
    void start_background(const QString& reason);
    void stop_background();

    bool user_held() const;
    bool background_held() const;

private:
    struct activities;
    std::unique_ptr<activities> d;
};

} // namespace kiv
