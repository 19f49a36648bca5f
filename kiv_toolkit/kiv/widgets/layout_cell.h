#pragma once
// One cell of the grid layout: a content widget with its margins, paddings,
// fixed size, spans, offsets and a background widget of its own. Cells are
// values; the layout keeps copies. Copies share the background widget.
#include "kiv/ui/property.h"
#include <QLayoutItem>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

namespace kiv::qt {

class layout;

struct cell_position {
    int column = 0;
    int row = 0;
};

// Row first, then column.
bool operator<(const cell_position& a, const cell_position& b);
bool operator==(const cell_position& a, const cell_position& b);

class cell : public QLayoutItem {
public:
    cell();
    explicit cell(QWidget* content);
    ~cell() override;

    QWidget* background() const;

    void margin(float all);
    void padding(float all);

    // Give the cell's row (its layout's last row when the cell has none) a new
    // height, its column a new width, or both, and lay the window out again.
    // The float is not used.
    void resize_row(int height, float = 0);
    void resize_column(int width, float = 0);
    void resize_row_column(int width, int height, float = 0);

    // Applies the lists' entries in order; later entries win.
    template <class... Lists>
    void apply_properties(Lists&&... lists)
    {
        apply_property_list(make_property_vector(std::forward<Lists>(lists)...));
    }
    void apply_property_list(const std::vector<kiv::property*>& list);

    // QLayoutItem: the layout never asks its cells for geometry.
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect&) override;
    QRect geometry() const override;
    bool isEmpty() const override;
    QWidget* widget() override;

    bool spanned = false;
    // Shared by the copies; deleted with the last copy unless a widget has
    // adopted it by then (the layout gives it to its parent widget).
    struct background_holder {
        QPointer<QWidget> widget;
        ~background_holder();
    };
    std::shared_ptr<background_holder> background_widget;
    QPointer<QWidget> content; // cleared when the widget is destroyed
    float margin_left = -1, margin_right = -1, margin_top = -1, margin_bottom = -1;
    float padding_left = 0, padding_right = 0, padding_top = 0, padding_bottom = 0;
    float width = -1, height = -1;
    int row_span = 1, column_span = 1;
    int column_width = -1, row_height = -1;
    int cell_column_width = 0;
    int offset_x = 0, offset_y = 0;
    bool newline = false;
    int row = 0, column = 0;
    kiv::qt::layout* owner = nullptr;

private:
    void relayout_window(bool repaint);
};

} // namespace kiv::qt
