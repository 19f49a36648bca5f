/*
 * Tells the program's own releases from real ones by the event source: cut_release and mark_as_cut
 * set the marker, and the is_cut_release overloads look for it.
 */
#include "kiv/widgets/cut_release.h"
#include <QGraphicsSceneMouseEvent>

namespace kiv {

namespace {

// The window system never makes this source: only the program's own cut does.
constexpr Qt::MouseEventSource cut_source = Qt::MouseEventSynthesizedByApplication;

} // namespace

QMouseEvent cut_release(QPointF local, QPointF global, Qt::MouseButton button)
{
    return QMouseEvent(QEvent::MouseButtonRelease, local, local, global, button, Qt::NoButton, Qt::NoModifier,
                       cut_source);
}

void mark_as_cut(QGraphicsSceneMouseEvent& release)
{
    release.setSource(cut_source);
}

bool is_cut_release(const QMouseEvent& event)
{
    // Both conditions are needed: a press or move from the same source does not count as a cut.
    return event.type() == QEvent::MouseButtonRelease && event.source() == cut_source;
}

bool is_cut_release(const QGraphicsSceneMouseEvent& event)
{
    return event.type() == QEvent::GraphicsSceneMouseRelease && event.source() == cut_source;
}

} // namespace kiv
