#pragma once
#include <QtGlobal>
#include <exception>
#include <string>
#include <utility>

namespace kiv {

// Runs a paint hook so that nothing it throws leaves a paintEvent: an
// exception crossing Qt's event dispatch ends the process. A failed toolkit
// assertion (a std::string) or any other exception is written as a warning
// and the rest of the paint is skipped.
template <class F>
void paint_guarded(const char* where, F&& paint)
{
    try {
        std::forward<F>(paint)();
    } catch (const std::string& report) {
        qWarning("%s: %s", where, report.c_str());
    } catch (const std::exception& e) {
        qWarning("%s: %s", where, e.what());
    } catch (...) {
        qWarning("%s: unknown exception while painting", where);
    }
}

} // namespace kiv
