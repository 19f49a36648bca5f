#pragma once
// The critical box shown when an image cannot be allocated. It goes through a
// replaceable hook so that tests (and later a styled box) can take it over.
#include <QString>
#include <functional>

namespace kiv {

// When set, critical_box() calls it instead of showing QMessageBox::critical.
extern std::function<void(const QString& title, const QString& text)> critical_box_hook;

// Modal critical box without parent, one Ok button (the default).
void critical_box(const QString& title, const QString& text);

// "Out Of Memory while creating an image." with the size that failed.
void show_out_of_memory_box(int width, int height);

} // namespace kiv
