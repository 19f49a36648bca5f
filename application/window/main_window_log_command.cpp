// The log window's command "multithreading".
#include "window/main_window.h"

#include "kiv/base/global_storage.h"

#include <iostream>

void MainWindow::toggle_multithreading()
{
    const bool was_enabled = multithreading_enabled;
    multithreading_enabled = !multithreading_enabled;
    // The strip driver reads the count at each call; a pool already made
    // keeps its threads, only the number of strips changes.
    if (was_enabled) {
        kiv::global_storage<std::string, int>::set("custom_core_count", 1);
        std::cout << "Multithreading mode has been disabled.\n" << std::flush;
    } else {
        kiv::global_storage<std::string, int>::erase("custom_core_count");
        std::cout << "Multithreading mode has been enabled.\n" << std::flush;
    }
}
