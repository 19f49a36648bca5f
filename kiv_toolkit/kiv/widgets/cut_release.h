#pragma once
// The release that ends a press the program cut off (the photo it was made
// on was replaced): the widget holding the press lets go where it is and
// does nothing else a release would do. Qt's own sliders and scroll bars
// only end their press (and its page repeat) on any release; the toolkit's
// widgets that act on a release (a fader's hooks, a dial's value from the
// pointer, a knot's end of move) ask is_cut_release first.
#include <QMouseEvent>

class QGraphicsSceneMouseEvent;

namespace kiv {

// A release of the button at the widget's point `local` (global: `global`),
// no button held after it, marked as cut.
QMouseEvent cut_release(QPointF local, QPointF global, Qt::MouseButton button);
// The scene's release made the same way (the scene puts in where its grabber
// was pressed).
void mark_as_cut(QGraphicsSceneMouseEvent& release);
bool is_cut_release(const QMouseEvent& event);
bool is_cut_release(const QGraphicsSceneMouseEvent& event);

} // namespace kiv
