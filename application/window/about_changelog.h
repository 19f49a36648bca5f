#pragma once
// The about and changelog windows the header bar opens.
class QWidget;

// Null before their first use.
QWidget* about_dialog();
QWidget* changelog_view();
