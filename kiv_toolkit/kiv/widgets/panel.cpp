/*
 * Constructs and destroys the panel exactly as a plain QWidget.
 */
#include "kiv/widgets/panel.h"

namespace kiv {

panel::panel(QWidget* parent) : QWidget(parent) {}

panel::~panel() = default;

} // namespace kiv
