#pragma once
// The window's frame, made by its construction: the central layout's rows,
// the view column with the thumbnail strip, and the panel column.
class QScrollArea;
class QVBoxLayout;
namespace kiv {
class panel;
namespace qt {
class layout;
}
} // namespace kiv

struct window_frame {
    kiv::qt::layout* central_layout = nullptr;
    kiv::qt::layout* body_layout = nullptr;
    QVBoxLayout* view_column = nullptr;
    QScrollArea* thumbnail_scroll_area = nullptr;
    kiv::panel* thumbnail_panel = nullptr;
    QScrollArea* panel_scroll_area = nullptr;
    QVBoxLayout* panel_column = nullptr;
};
