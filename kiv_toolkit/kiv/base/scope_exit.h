#pragma once
#include <functional>
#include <utility>

namespace kiv {

// Runs a stored function when it leaves scope, on every way out (return or
// exception). An empty function is allowed and does nothing.
class scope_exit {
public:
    explicit scope_exit(std::function<void()> function) : function_(std::move(function)) {}
    ~scope_exit()
    {
        if (function_)
            function_();
    }
    scope_exit(const scope_exit&) = delete;
    scope_exit& operator=(const scope_exit&) = delete;

    // The function will not run.
    void release() { function_ = nullptr; }

private:
    std::function<void()> function_;
};

} // namespace kiv
