/*
 * Supplies the out-of-line constructor and destructor; both add nothing to QMainWindow's.
 */
#include "kiv/ui/main_window.h"

namespace kiv {

main_window::main_window(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags) {}

main_window::~main_window() = default;

} // namespace kiv
