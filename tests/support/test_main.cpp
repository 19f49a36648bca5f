#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Tests never need a display; a caller may still choose xcb under Xvfb.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Norvath");
    QCoreApplication::setApplicationName("Moravel");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
