// The application's folders keep their direction of use, and its units do not
// use each other in circles. A unit is x.h with x.cpp; unit a uses unit b when
// a file of a includes b's header. Read from the sources, so that a new
// include that breaks a rule fails here.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using graph = std::map<std::string, std::set<std::string>>;

QString application_dir()
{
    const QByteArray root = qgetenv("KIV_TEST_SOURCE_DIR");
    return QDir(QString::fromLocal8Bit(root)).filePath("application");
}

std::string folder_of(const std::string& unit)
{
    return unit.substr(0, unit.find('/'));
}

// Every unit of the four folders with the application units its files include.
graph read_units()
{
    static const QRegularExpression include(R"(^\s*#\s*include\s*"((engine|window|workflow|panels)/[^"]+)\.h")",
                                            QRegularExpression::MultilineOption);
    graph units;
    const QDir root(application_dir());
    for (const char* folder : {"engine", "window", "workflow", "panels"}) {
        QDirIterator it(root.filePath(folder), {"*.h", "*.cpp"}, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = root.relativeFilePath(path);
            const std::string unit = rel.left(rel.lastIndexOf('.')).toStdString();
            std::set<std::string>& used = units[unit];
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                ADD_FAILURE() << "cannot read " << path.toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            for (auto m = include.globalMatch(text); m.hasNext();) {
                const std::string target = m.next().captured(1).toStdString();
                if (target != unit)
                    used.insert(target);
            }
        }
    }
    return units;
}

// The groups of two or more units that reach each other (strongly connected
// components), each sorted.
std::vector<std::vector<std::string>> circles(const graph& g)
{
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> on_stack;
    std::vector<std::vector<std::string>> found;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        index[v] = low[v] = next++;
        stack.push_back(v);
        on_stack.insert(v);
        const auto edges = g.find(v);
        if (edges != g.end())
            for (const std::string& w : edges->second) {
                if (!index.count(w)) {
                    visit(w);
                    low[v] = std::min(low[v], low[w]);
                } else if (on_stack.count(w)) {
                    low[v] = std::min(low[v], index[w]);
                }
            }
        if (low[v] != index[v])
            return;
        std::vector<std::string> group;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            on_stack.erase(w);
            group.push_back(w);
        } while (w != v);
        if (group.size() > 1) {
            std::sort(group.begin(), group.end());
            found.push_back(group);
        }
    };
    for (const auto& entry : g)
        if (!index.count(entry.first))
            visit(entry.first);
    return found;
}

std::string joined(const std::vector<std::string>& units)
{
    std::string s;
    for (const std::string& u : units)
        s += (s.empty() ? "" : " ") + u;
    return s;
}

} // namespace

TEST(application_layers, folders_use_only_the_folders_below_them)
{
    struct rule {
        const char* folder;
        std::set<std::string> forbidden;
    };
    const rule rules[] = {
        {"engine", {"window", "workflow", "panels"}},
        {"workflow", {"window", "panels"}},
    };
    const graph units = read_units();
    ASSERT_TRUE(units.count("engine/keying_engine")) << "sources not found under " << application_dir().toStdString();
    ASSERT_TRUE(units.count("workflow/photo_workflow")) << "sources not found under " << application_dir().toStdString();
    for (const rule& r : rules) {
        for (const auto& [unit, used] : units) {
            if (folder_of(unit) != r.folder)
                continue;
            for (const std::string& target : used) {
                EXPECT_FALSE(r.forbidden.count(folder_of(target))) << unit << " uses " << target;
            }
        }
    }
}

TEST(application_layers, no_units_use_each_other_in_a_circle)
{
    const graph units = read_units();
    ASSERT_TRUE(units.count("window/main_window")) << "sources not found under " << application_dir().toStdString();
    for (const std::vector<std::string>& group : circles(units))
        ADD_FAILURE() << "circle: " << joined(group);
}

TEST(application_layers, the_window_builds_the_panels_and_a_panel_that_used_it_back_would_be_a_circle)
{
    // The window includes each panel it builds, so a panel that included
    // the window's header again would close a circle that the check finds.
    graph units = read_units();
    const char* const panels[] = {"panels/navigation_panel", "panels/photo_panel",         "panels/mask_panel",
                                  "panels/background_panel", "panels/modifications_panel", "panels/save_panel",
                                  "panels/dialog_settings",  "panels/lut_export"};
    for (const char* panel : panels) {
        ASSERT_TRUE(units.count(panel)) << panel << " not found under " << application_dir().toStdString();
        EXPECT_FALSE(units[panel].empty()) << panel << " includes nothing: not read";
        graph with_back_include = units;
        with_back_include[panel].insert("window/main_window");
        bool found = false;
        for (const std::vector<std::string>& group : circles(with_back_include))
            found = found || (std::count(group.begin(), group.end(), panel) &&
                              std::count(group.begin(), group.end(), "window/main_window"));
        EXPECT_TRUE(found) << "the window does not reach " << panel;
    }
}

TEST(application_layers, no_panel_includes_or_names_the_window)
{
    // A panel is given what it uses (the engine, the workflow, its views and
    // controls, a host interface of its own), never the window itself.
    const QDir panels(QDir(application_dir()).filePath("panels"));
    QDirIterator it(panels.path(), {"*.h", "*.cpp"}, QDir::Files);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        const QByteArray text = file.readAll();
        const std::string name = panels.relativeFilePath(path).toStdString();
        EXPECT_FALSE(text.contains("window/main_window.h")) << name << " includes the window's header";
        EXPECT_FALSE(text.contains("MainWindow")) << name << " names the window";
    }
    EXPECT_GT(files, 10) << "sources not found under " << panels.path().toStdString();
}

TEST(application_layers, only_the_window_itself_reaches_the_global_window)
{
    // Only the program's start and the window's construction may touch a
    // global window; everything else is given what it works on.
    const std::set<QString> allowed = {"main.cpp", "window/main_window.cpp"};
    const QDir root(application_dir());
    QDirIterator it(root.path(), {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        const QString rel = root.relativeFilePath(path);
        if (file.readAll().contains("MainWindow::instance")) {
            EXPECT_TRUE(allowed.count(rel)) << rel.toStdString() << " reaches MainWindow::instance";
        }
    }
    EXPECT_GT(files, 0) << "sources not found under " << root.path().toStdString();
}

TEST(application_layers, circles_are_found)
{
    // The check itself, on a small graph: a -> b -> c -> a is one circle, d
    // only uses it.
    const graph g = {{"x/a", {"x/b"}}, {"x/b", {"x/c"}}, {"x/c", {"x/a"}}, {"x/d", {"x/a"}}};
    const auto found = circles(g);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(joined(found[0]), "x/a x/b x/c");
}
