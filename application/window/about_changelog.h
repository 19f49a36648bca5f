#pragma once
// The about and changelog windows and the help the header bar opens.
class QWidget;

// The about window centred over the given one (where it fits on the screen).
void show_about(QWidget* over);
void show_changelog();
void show_help();
// Null before their first use.
QWidget* about_dialog();
QWidget* changelog_view();
