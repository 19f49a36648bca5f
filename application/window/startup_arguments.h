#pragma once
// What the command line and the screen ask of the window at start-up.
#include <QByteArray>
#include <QRect>
#include <QStringList>
#include <functional>

class QWidget;

// Remote mode is asked for by "--enable-remote" as the first argument, exactly so.
bool remote_mode_requested(const QStringList& arguments);
// The port remote mode listens on: the one the companion derives from the
// endpoint name, unless the environment variable MORAVEL_REMOTE_PORT (its
// value given here) names another, as tests do to keep clear of a Moravel
// already listening. A value that is no port (1 to 65535) gives port 0 and
// the reason.
struct remote_port {
    quint16 port = 0;
    QString error;
};
remote_port remote_listening_port(const QByteArray& variable);
// The photo and the other file named on the command line (photo first), or
// nothing when the arguments do not name existing files.
QStringList startup_files(const QStringList& arguments);
// The available area of the screen that holds a widget; tests put their own
// screen here.
extern std::function<QRect(QWidget*)> available_screen_area;
