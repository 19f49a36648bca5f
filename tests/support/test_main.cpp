#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every test starts from an empty settings store: a window keeps its state
// there between runs, and one test's window must not hand it to the next.
class fresh_settings : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        QSettings s;
        s.clear();
        s.sync();
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Tests never need a display; a caller may still choose xcb under Xvfb.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Norvath");
    QCoreApplication::setApplicationName("Moravel");
    // Each test program keeps its settings to itself: the programs run in
    // parallel, and some change settings (the metadata tool's script) that
    // others read.
    QTemporaryDir settings_dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir.path());
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new fresh_settings);
    return RUN_ALL_TESTS();
}
