#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every Qt log message of the process (from any thread) while it
// lives, instead of printing it.
class log_capture {
public:
    log_capture();
    ~log_capture();
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;

    QStringList messages() const;
    // Messages containing text.
    QStringList matching(const QString& text) const;
};
