#pragma once
// The damaged and hostile files under tests/fixtures/hostile (pictures) and
// tests/fixtures/damaged (the application's own files and settings); the
// build gives every test program the folders' path.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace kiv_test {

inline QString hostile_fixture_path(const QString& name)
{
    return QStringLiteral(KIV_TEST_FIXTURES "/hostile/") + name;
}

inline QByteArray hostile_fixture(const QString& name)
{
    QFile f(hostile_fixture_path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString damaged_fixture_path(const QString& name)
{
    return QStringLiteral(KIV_TEST_FIXTURES "/damaged/") + name;
}

inline QByteArray damaged_fixture(const QString& name)
{
    QFile f(damaged_fixture_path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace kiv_test
