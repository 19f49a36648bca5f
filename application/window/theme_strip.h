#pragma once
// The theme panel: saved pairs of a background image and a colour look,
// re-applied with one click. The strip owns its tiles and keeps their list in
// the "themes" setting; what a theme does when applied is the window's.
#include <QObject>
#include <QString>
#include <functional>

class QHBoxLayout;
class QSettings;
class QVBoxLayout;
class QWidget;
class widget_theme;
namespace kiv {
class widget_fold;
}

class theme_strip : public QObject {
    Q_OBJECT
public:
    // window: the parent of the delete question, whose style the strip takes.
    theme_strip(QSettings& store, QWidget* window) : store_(store), window_(window) {}

    // The background and look a new or updated tile takes.
    std::function<QString()> current_background;
    std::function<QString()> current_look;
    // A tile's apply button.
    std::function<void(const QString& background, const QString& look)> apply;

    // Builds the panel and appends it to the column.
    void build(QVBoxLayout* column);
    // Appends a tile for the two paths and wires its buttons; stores nothing.
    void add(const QString& background, const QString& look);
    // Writes the whole strip to "themes".
    void save();
    // Builds the tiles of the stored list; a damaged value is logged and left alone.
    void restore();
    // A tile's "Save": it takes the current paths.
    void update(widget_theme* tile);
    // A tile's delete button: asks first.
    void ask_to_remove(widget_theme* tile);
    // Takes the tile out of the strip (destroyed from the event loop) and stores the list.
    void remove(widget_theme* tile);

    kiv::widget_fold* fold() const { return fold_; }
    // The tiles in the order of the stored list (null before build).
    QHBoxLayout* row() const { return row_; }

private:
    QSettings& store_;
    QWidget* window_;
    kiv::widget_fold* fold_ = nullptr;
    QHBoxLayout* row_ = nullptr;
};
