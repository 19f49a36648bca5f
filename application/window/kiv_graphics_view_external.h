#pragma once
// The separate window that shows the current view image large (for example
// on a second screen), without tool overlays.
#include <QGraphicsView>

class kiv_graphics_view;

class kiv_graphics_view_external : public QGraphicsView {
    Q_OBJECT
public:
    // On scene, or on the main view's scene when scene is null.
    kiv_graphics_view_external(kiv_graphics_view* main, QWidget* parent, QGraphicsScene* scene);
    ~kiv_graphics_view_external() override;

    // Scene rectangle = the items' bounding rectangle, fitted into the view
    // (also when the window's size changes; the wheel's zoom stays until then).
    void fit();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    kiv_graphics_view* main;
    QSize wheel_zoomed_at; // the window's size when the wheel zoomed it; none once fitted
};
