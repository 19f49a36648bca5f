#pragma once
#include <QWidget>

namespace kiv {

// The outer widget of a framed panel of the control column; a type of its
// own so that style sheets and searches can tell panels apart.
class panel : public QWidget {
    Q_OBJECT
public:
    explicit panel(QWidget* parent = nullptr);
    ~panel() override;
};

} // namespace kiv
