#pragma once
// The overview of the main scene in the navigation panel: the whole picture,
// a frame around the part the main view shows, and a click or drag that
// centres the main view there.
#include <QGraphicsView>

class kiv_graphics_view;

class kiv_graphics_view_navigation : public QGraphicsView {
    Q_OBJECT
public:
    explicit kiv_graphics_view_navigation(kiv_graphics_view* main);
    ~kiv_graphics_view_navigation() override;

    // Fits the scene's items into the view, keeping the aspect ratio.
    void fit();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void centre_main(const QPoint& position);

    kiv_graphics_view* main;
};
