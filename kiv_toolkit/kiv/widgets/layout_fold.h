#pragma once
// A fold for a cell of the grid layout: its button folds the fold's own row
// of the enclosing grid to the header height and back, without animation.
#include "kiv/widgets/layout.h"
#include <QPushButton>
#include <QWidget>

namespace kiv::qt {

class widget_fold : public QWidget {
    Q_OBJECT
public:
    // Without a button the fold makes a push button "fold". The double has no
    // effect.
    widget_fold(QString title, QPushButton* button = nullptr, double = 0, int header_height = 25);

    kiv::qt::layout* main_layout() const { return main; }
    kiv::qt::layout* title_layout() const { return title; }
    kiv::qt::layout* content_layout() const { return content; }
    QPushButton* fold_button() const { return button; }
    bool is_folded() const { return folded_now; }

    void toggle();

signals:
    void folded(bool closed);

private:
    cell* own_cell() const;
    int own_row_height() const;
    void deferred_setup();

    kiv::qt::layout* main;
    bool button_made_here = false;
    bool folded_now = false;
    int header_height;
    int open_height = 25;
    kiv::qt::layout* title;
    kiv::qt::layout* content;
    QPushButton* button;
};

} // namespace kiv::qt
