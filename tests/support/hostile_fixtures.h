#pragma once
// The damaged and hostile files under tests/fixtures/hostile, found from this
// header's own place so that a test runs the same inside and outside CTest.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace kiv_test {

inline QString hostile_fixture_path(const QString& name)
{
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../fixtures/hostile/") + name;
}

inline QByteArray hostile_fixture(const QString& name)
{
    QFile f(hostile_fixture_path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace kiv_test
