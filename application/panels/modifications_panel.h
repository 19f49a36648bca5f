#pragma once
// The image manipulations panel: the rotation dial with its interpolation and
// automatic correction, the view's rotation and alignment modes, and the
// artificial shadow with its three rows.
#include "panels/panel_controls.h"
#include "panels/tool_buttons.h"
#include <QCoreApplication>

class QSettings;
class QVBoxLayout;
class QWidget;
class keying_engine;

class modifications_panel {
    Q_DECLARE_TR_FUNCTIONS(modifications_panel)
public:
    // window: the owner of the panel's connections and timers; tools: the
    // group its two modes join (made when there is none yet).
    modifications_panel(QWidget& window, keying_engine& engine, QSettings& settings,
                        modifications_panel_controls& controls, tool_buttons& tools, tool_buttons_host& host)
        : window_(window), engine_(engine), settings_(settings), controls_(controls), tools_(tools), host_(host)
    {
    }

    // Builds the panel into the column and fills its controls.
    void build(QVBoxLayout* column);

private:
    QAbstractButton* mode_button(const QString& text, const QString& tip, int id);

    QWidget& window_;
    keying_engine& engine_;
    QSettings& settings_;
    modifications_panel_controls& controls_;
    tool_buttons& tools_;
    tool_buttons_host& host_;
};
