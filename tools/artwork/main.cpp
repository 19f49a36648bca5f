// Draws the widget artwork into a resource folder:
//   kiv_artwork <resources folder> [family ...]
// Without family names every registered family is drawn.
#include "artwork.h"

#include <QGuiApplication>
#include <cstdio>

// Checks the command line, lets the chosen families draw through one shared writer, then prints
// the paths it collected. The exit code is 0 without failures, 1 with some and 2 for a missing
// folder or an unknown family.
int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while QGuiApplication is constructed, so this must come
    // first. Offscreen needs no display; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s <resources folder> [family ...]\nfamilies:", argv[0]);
        for (const auto& f : artwork::families())
            std::fprintf(stderr, " %s", qPrintable(f.name));
        std::fprintf(stderr, "\n");
        return 2;
    }
    const QStringList wanted = args.mid(2);
    // Every name is checked before the writer exists, so one misspelt name stops the run before
    // any family draws.
    for (const QString& name : wanted) {
        bool known = false;
        for (const auto& f : artwork::families())
            known = known || f.name == name;
        if (!known) {
            std::fprintf(stderr, "unknown family: %s\n", qPrintable(name));
            return 2;
        }
    }
    artwork::writer out(args.at(1));
    // Families run in the order of the registry, not of the arguments, and repeating a name does
    // not draw it twice.
    for (const auto& f : artwork::families())
        if (wanted.isEmpty() || wanted.contains(f.name))
            f.draw(out);
    for (const QString& path : out.written())
        std::printf("%s\n", qPrintable(path));
    return out.failures() == 0 ? 0 : 1;
}
