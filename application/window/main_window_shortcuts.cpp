// The window's keyboard: every button shortcut clicks its button, so a key
// does exactly what the mouse does; the other keys, the zoom steps, the shift
// steps of the modifier keys and the key handlers.
#include "window/field_keys.h"
#include "window/kiv_graphics_view.h"
#include "window/kiv_graphics_view_external.h"
#include "window/main_window.h"
#include "window/window_shortcuts.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QShortcut>

namespace kiv {
// A QShortcut of its own name for the polygon-node keys.
class shortcut : public QShortcut {
public:
    using QShortcut::QShortcut;
};
} // namespace kiv

// Pairs each key with the button it clicks. The pointers are read from the window at the moment of
// the call, so the table is only good for immediate use; a row stays in it with a null button when
// that button does not exist, and callers must check for that.
std::vector<std::pair<QKeySequence, QAbstractButton*>> button_shortcut_table(const MainWindow& w)
{
    // Null when the group is missing or holds no such id. Ids count from 0, so key 1 is tool 0 and
    // F1 is mode 0.
    const auto tool = [&w](int id) { return w.tool_group ? w.tool_group->button(id) : nullptr; };
    const auto mode = [&w](int id) { return w.view_mode_buttons ? w.view_mode_buttons->button(id) : nullptr; };
    return {
        {QKeySequence(Qt::Key_F1), mode(0)},
        {QKeySequence(Qt::Key_F2), mode(1)},
        {QKeySequence(Qt::Key_F3), mode(2)},
        {QKeySequence(Qt::Key_F4), mode(3)},
        {QKeySequence(Qt::Key_F5), mode(4)},
        {QKeySequence(QKeySequence::Copy), w.copy_markings_button},
        {QKeySequence(QKeySequence::Paste), w.paste_markings_button},
        {QKeySequence(Qt::Key_1), tool(0)},
        {QKeySequence(Qt::Key_2), tool(1)},
        {QKeySequence(Qt::Key_3), tool(2)},
        {QKeySequence(Qt::Key_4), tool(3)},
        {QKeySequence(Qt::Key_5), tool(4)},
        {QKeySequence(Qt::Key_B), w.highlight_markings_button},
        {QKeySequence(Qt::Key_E), w.highlight_alpha_button},
        {QKeySequence(Qt::Key_H), w.help_button},
        {QKeySequence(Qt::CTRL + Qt::Key_Left), w.previous_photo_button},
        {QKeySequence(Qt::CTRL + Qt::Key_Right), w.next_photo_button},
        {QKeySequence(Qt::CTRL + Qt::Key_0), w.navigation_fit_button},
        {QKeySequence(Qt::CTRL + Qt::ALT + Qt::Key_0), w.one_to_one_button},
    };
}

// To be called once per window: a second shortcut with the same key and context makes the key
// ambiguous, and Qt then emits activatedAmbiguously in place of activated. The same holds for a
// key added both here and in add_remaining_shortcuts.
void MainWindow::add_button_shortcuts()
{
    installEventFilter(new field_keys(this));
    for (const auto& entry : button_shortcut_table(*this)) {
        auto* shortcut = new QShortcut(entry.first, this);
        shortcut->setContext(Qt::WindowShortcut);
        // The button is looked up when the key comes: a panel built later
        // still gets its key.
        const QKeySequence key = entry.first;
        // Each key stands in one row, so a press gives at most one click; click() does nothing on
        // a disabled button, so a key cannot get past a greyed-out one.
        connect(shortcut, &QShortcut::activated, this, [this, key] {
            for (const auto& e : button_shortcut_table(*this))
                if (e.first == key && e.second)
                    e.second->click();
        });
    }
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::Key_Delete)}) {
        auto* shortcut = new kiv::shortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { delete_selected_node(*this); });
    }
    // Qt tells the keypad's Enter from the main Return key, so both are bound.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { finish_polygon(*this); });
    }
    const auto add = [this](const QKeySequence& key, const std::function<void()>& action) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    add(QKeySequence(QKeySequence::Quit), [this] { close(); });
    add(QKeySequence(Qt::CTRL + Qt::Key_S), [this] { workflow().save_pressed(false); });
    add(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_S), [this] { workflow().save_pressed(true); });
}

void MainWindow::add_remaining_shortcuts()
{
    const auto add = [this](const QKeySequence& key, const std::function<void()>& action) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    add(QKeySequence(Qt::Key_Plus), [this] { zoom_step(*this, true); });
    add(QKeySequence(Qt::CTRL + Qt::Key_Plus), [this] { zoom_step(*this, true); });
    add(QKeySequence(Qt::Key_Minus), [this] { zoom_step(*this, false); });
    add(QKeySequence(Qt::CTRL + Qt::Key_Minus), [this] { zoom_step(*this, false); });
    add(QKeySequence(Qt::Key_Escape), [this] { leave_tools(*this); });
    // The button is tested at the key press, not here, so it may still be null when the shortcut
    // is made.
    add(QKeySequence(Qt::Key_R), [this] {
        if (rotation_mode_button)
            rotation_mode_button->click();
    });
    add(QKeySequence(Qt::Key_T), [this] {
        if (alignment_mode_button)
            alignment_mode_button->click();
    });
}

// The largest step wins when several modifiers are held: Ctrl with Shift gives 100, Alt with
// anything 500. The keyboard is asked directly, so the answer does not depend on which events have
// been handled so far.
int shift_value()
{
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    if (held & Qt::AltModifier)
        return 500;
    if (held & Qt::ControlModifier)
        return 100;
    if (held & Qt::ShiftModifier)
        return 10;
    return 1;
}

// Steps are percentages in ascending order, since the first larger one decides. With 50, 100, 200
// at 100 %, zooming in looks above 100.1 and gives 200; zooming out looks above 99.9, finds 100
// and gives the one before it, 50. 0 means there is no step to take, as when zooming in from 200.
float zoom_step_target(float scale_percent, const std::vector<float>& steps, bool in)
{
    if (steps.empty())
        return 0.0f;
    // The 0.1 margin absorbs rounding in the view's scale: at 99.99 %, zooming in would otherwise
    // stop at 100 and seem to do nothing.
    const float t = in ? scale_percent + 0.1f : scale_percent - 0.1f;
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i] > t)
            return in ? steps[i] : steps[i == 0 ? 0 : i - 1];
    return 0.0f;
}

void zoom_step(MainWindow& w, bool in)
{
    if (!w.main_view || !w.zoom_list)
        return;
    std::vector<float> steps;
    for (int i = 0; i < w.zoom_list->count(); ++i)
        steps.push_back(w.zoom_list->itemData(i).toFloat());
    // m11 is a factor, 1.0 for 100 %, while the list and zoom() work in percent.
    const float target = zoom_step_target(float(w.main_view->transform().m11() * 100.0), steps, in);
    if (target > 0.0f)
        w.zoom(target);
}

// Does nothing unless both indices point at an existing node; -1 stands for no selection.
void delete_selected_node(MainWindow& w)
{
    if (w.current_polygon < 0 || w.current_polygon >= int(w.engine().polygons.size()))
        return;
    std::vector<polygon_point>& nodes = w.engine().polygons[size_t(w.current_polygon)].points;
    if (nodes.empty() || w.selected_node < 0 || w.selected_node >= int(nodes.size()))
        return;
    nodes.erase(nodes.begin() + w.selected_node);
    // After the erase the index names the node that followed. Only when the last one went does it
    // step back: of 4 nodes with 3 selected, 3 remain and 2 becomes selected.
    if (w.selected_node >= int(nodes.size()))
        w.selected_node = int(nodes.size()) - 1;
    // The emptied polygon stays in the list, so the indices of the others do not move; it is
    // merely no longer the current one.
    if (nodes.empty()) {
        w.selected_node = -1;
        w.current_polygon = -1;
    }
    // Set before the refresh, which must already find the layer marked as out of date.
    w.engine().polygon_layer_stale = true;
    w.engine().update_images();
}

// Ends the editing only: the polygon keeps its points, so the layer is not marked stale here.
void finish_polygon(MainWindow& w)
{
    w.current_polygon = -1;
    w.selected_node = -1;
    w.engine().update_images();
}

void leave_tools(MainWindow& w)
{
    if (w.tool_group)
        for (QAbstractButton* tool : w.tool_group->buttons())
            if (tool->isChecked())
                tool->setChecked(false);
    // setChecked emits toggled but not clicked, so a handler tied to clicked does not run here.
    for (QAbstractButton* mode : {w.rotation_mode_button, w.alignment_mode_button})
        if (mode && mode->isChecked())
            mode->setChecked(false);
    w.current_polygon = -1;
    w.selected_node = -1;
    if (w.main_view)
        w.main_view->viewport()->update();
    // Only the full-screen bit is cleared: a maximized state is kept, and a window that was not
    // full screen stays as it is.
    w.setWindowState(w.windowState() & ~Qt::WindowFullScreen);
    if (w.external_view)
        w.external_view->setWindowState(w.external_view->windowState() & ~Qt::WindowFullScreen);
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    QWidget::keyPressEvent(event);
    // The view's overlays follow Shift and Ctrl at once, without a mouse move.
    if (main_view && main_view->underMouse())
        main_view->viewport()->update();
}

// Without this repaint, an overlay drawn for a held modifier would stay after the key is let go,
// until something else redraws the view.
void MainWindow::keyReleaseEvent(QKeyEvent* event)
{
    QWidget::keyReleaseEvent(event);
    if (main_view && main_view->underMouse())
        main_view->viewport()->update();
}
