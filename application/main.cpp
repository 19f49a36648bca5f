#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("Moravel: the main window is not built yet; the toolkit and its tests are.\n");
    return 0;
}
