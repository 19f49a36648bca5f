#pragma once
// Installs the widget boxes behind kiv::critical_box and the fatal log
// message (kiv/base/critical_box.h). The application calls it at start-up.
namespace kiv {

void install_widget_boxes();

} // namespace kiv
