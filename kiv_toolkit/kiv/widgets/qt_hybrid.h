#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <type_traits>
#include <vector>

class QMouseEvent;
class QPainter;

namespace lfgui {

// One entry of a handler list: the first non-empty of the three forms is
// called. The stoppable form may set its flag to skip the handlers after it.
template <class Event>
struct handler {
    std::function<void(Event, bool&)> stoppable;
    std::function<void(Event)> plain;
    std::function<void()> bare;

    handler() = default;
    // Any callable of one of the three forms; the form is chosen by what it accepts.
    template <class F, class = std::enable_if_t<!std::is_same<std::decay_t<F>, handler>::value>>
    handler(F f)
    {
        if constexpr (std::is_invocable<F&, Event, bool&>::value)
            stoppable = std::move(f);
        else if constexpr (std::is_invocable<F&, Event>::value)
            plain = std::move(f);
        else
            bare = std::move(f);
    }

    // Runs the handler; returns whether it asked to stop the list.
    bool run(Event event) const
    {
        bool stop = false;
        if (stoppable)
            stoppable(event, stop);
        else if (plain)
            plain(event);
        else if (bare)
            bare();
        return stop;
    }
};

using mouse_handler = handler<QMouseEvent*>;
using paint_handler = handler<QPainter&>;

// Handlers by priority: ascending, equal priorities in the order they were added.
template <class Event>
using handler_list = std::multimap<int, handler<Event>>;

// Where a child sits, relative to the parent's width PW and height PH. Each
// size is trunc(offset + factor * P); a minimum always applies, a maximum only
// when its offset or factor is above 0. The position is trunc(offset + factor *
// P) plus trunc(anchor * own size): anchor 0 puts the child's left/top edge on
// the position, -0.5 centres it there.
struct anchor {
    int width_offset = 0;
    float width_factor = 0;
    int min_width_offset = 0;
    float min_width_factor = 0;
    int max_width_offset = 0;
    float max_width_factor = 0;
    int height_offset = 0;
    float height_factor = 0;
    int min_height_offset = 0;
    float min_height_factor = 0;
    int max_height_offset = 0;
    float max_height_factor = 0;
    int x_offset = 0;
    float x_factor = 0;
    float x_anchor = 0;
    int y_offset = 0;
    float y_factor = 0;
    float y_anchor = 0;
};

// A widget assembled at run time: painting and mouse handling come from
// handler lists, and children are placed by anchors before every paint.
class qt_hybrid : public QWidget {
    Q_OBJECT
public:
    explicit qt_hybrid(QWidget* parent = nullptr);
    ~qt_hybrid() override;

    void add_paint_handler(paint_handler h, int priority = 0);
    void add_mouse_press_handler(mouse_handler h, int priority = 0);
    void add_mouse_release_handler(mouse_handler h, int priority = 0);
    void add_double_click_handler(mouse_handler h, int priority = 0);
    void add_mouse_move_handler(mouse_handler h, int priority = 0);

    // Makes `child` a Qt child of this widget and places it by `where` at every
    // paint; a debug index of 0 or more lists it in the placement's debug output.
    void add_child(QWidget* child, const anchor& where, int debug_index = -1);

    // Places the children now (paintEvent does it before every paint).
    void place_children();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct child_entry {
        QPointer<QWidget> widget;
        anchor where;
        int debug_index;
    };

    handler_list<QPainter&> paint_handlers_;
    handler_list<QMouseEvent*> press_handlers_;
    handler_list<QMouseEvent*> release_handlers_;
    handler_list<QMouseEvent*> double_click_handlers_;
    handler_list<QMouseEvent*> move_handlers_;
    std::vector<child_entry> children_;
};

} // namespace lfgui
