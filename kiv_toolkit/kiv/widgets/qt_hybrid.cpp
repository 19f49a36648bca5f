/*
 * Passes mouse and paint events through handler lists ordered by priority, and places children by
 * their anchors. Mouse overrides call the QWidget version first and then their list. A paint
 * places the children, lets QWidget paint, and then runs the paint handlers on one shared painter,
 * so painter state set by one handler carries over to the next. A changed parent size reaches the
 * children at the next paint, unless place_children is called sooner.
 */
#include "kiv/widgets/qt_hybrid.h"

#include "kiv/widgets/paint_guard.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstdio>

namespace lfgui {
namespace {

// Walks from the lowest priority number up and ends after the first handler that asks to stop, so
// one at priority 0 can keep one at 5 from running.
template <class Event>
void run_list(const handler_list<Event>& list, Event event)
{
    for (const auto& entry : list)
        if (entry.second.run(event))
            break;
}

// One axis of a child's size: trunc(offset + factor * parent), at least the
// minimum, at most the maximum when a maximum is in use.
int axis_size(int parent, int offset, float factor, int min_offset, float min_factor,
              int max_offset, float max_factor)
{
    int size = int(offset + factor * parent);
    const int minimum = int(min_offset + min_factor * parent);
    if (minimum > size)
        size = minimum;
    // The maximum comes last and so beats a larger minimum. With parent 200, offset 10 and factor
    // 0.5 the size is 110; a minimum of 150 raises it to 150, and a maximum of 120 then cuts it to
    // 120.
    if (max_offset > 0 || max_factor > 0) {
        const int maximum = int(max_offset + max_factor * parent);
        if (size >= maximum)
            size = maximum;
    }
    return size;
}

} // namespace

qt_hybrid::qt_hybrid(QWidget* parent) : QWidget(parent) {}

qt_hybrid::~qt_hybrid() = default;

void qt_hybrid::add_paint_handler(paint_handler h, int priority)
{
    paint_handlers_.emplace(priority, std::move(h));
}

void qt_hybrid::add_mouse_press_handler(mouse_handler h, int priority)
{
    press_handlers_.emplace(priority, std::move(h));
}

void qt_hybrid::add_mouse_release_handler(mouse_handler h, int priority)
{
    release_handlers_.emplace(priority, std::move(h));
}

void qt_hybrid::add_double_click_handler(mouse_handler h, int priority)
{
    double_click_handlers_.emplace(priority, std::move(h));
}

void qt_hybrid::add_mouse_move_handler(mouse_handler h, int priority)
{
    move_handlers_.emplace(priority, std::move(h));
}

void qt_hybrid::add_child(QWidget* child, const anchor& where, int debug_index)
{
    if (!child)
        return;
    // Qt hides a widget when its parent changes, so a child added to an already visible parent
    // appears only after a call to show().
    child->setParent(this);
    children_.push_back({child, where, debug_index});
}

void qt_hybrid::place_children()
{
    const int pw = width();
    const int ph = height();
    std::vector<const child_entry*> listed;
    for (const child_entry& c : children_) {
        // A child deleted elsewhere leaves a null pointer in its entry, which is passed over.
        if (!c.widget)
            continue;
        const anchor& a = c.where;
        const int w = axis_size(pw, a.width_offset, a.width_factor, a.min_width_offset, a.min_width_factor,
                                a.max_width_offset, a.max_width_factor);
        const int h = axis_size(ph, a.height_offset, a.height_factor, a.min_height_offset,
                                a.min_height_factor, a.max_height_offset, a.max_height_factor);
        // For a parent 400 wide, x factor 0.5, child width 100 and anchor -0.5 this gives 200 - 50
        // = 150, which centres the child.
        const int x = int(a.x_offset + a.x_factor * pw) + int(a.x_anchor * w);
        const int y = int(a.y_offset + a.y_factor * ph) + int(a.y_anchor * h);
        c.widget->setGeometry(x, y, w, h);
        // The fixed size from the last placement limits what setGeometry can do, so this call is
        // what brings in a changed size.
        c.widget->setFixedSize(w, h);
        if (c.debug_index >= 0)
            listed.push_back(&c);
    }
    if (listed.empty())
        return;
    int sum = 0;
    for (const child_entry* c : listed) {
        sum += c->where.x_offset;
        const int hint = c->widget->sizeHint().width();
        std::printf("DEB %d %d\n", sum, hint);
        std::fflush(stdout);
        sum += c->where.width_offset + hint;
    }
}

void qt_hybrid::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    run_list(press_handlers_, event);
}

void qt_hybrid::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    run_list(release_handlers_, event);
}

void qt_hybrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    run_list(double_click_handlers_, event);
}

void qt_hybrid::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    run_list(move_handlers_, event);
}

void qt_hybrid::paintEvent(QPaintEvent* event)
{
    place_children();
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One guard covers the whole list: a handler that throws also costs this paint the handlers
    // after it.
    kiv::paint_guarded("qt_hybrid::paintEvent", [&] { run_list<QPainter&>(paint_handlers_, painter); });
}

} // namespace lfgui
