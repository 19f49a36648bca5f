#pragma once
// What the command line and the screen ask of the window at start-up.
#include <QRect>
#include <QStringList>
#include <functional>

class QWidget;

// Remote mode is asked for by "--enable-remote" as the first argument, exactly so.
bool remote_mode_requested(const QStringList& arguments);
// The photo and the other file named on the command line (photo first), or
// nothing when the arguments do not name existing files.
QStringList startup_files(const QStringList& arguments);
// The available area of the screen that holds a widget; tests put their own
// screen here.
extern std::function<QRect(QWidget*)> available_screen_area;
