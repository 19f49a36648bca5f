#pragma once
// The background panel: transparent, white, black or the loaded picture as
// background, opening and stepping pictures, and the picture's blur.
#include "panels/panel_controls.h"
#include <QCoreApplication>

class QSettings;
class QString;
class QVBoxLayout;
class QWidget;
class keying_engine;

// What the background panel asks of the window, which loads the background
// and shows it.
class background_panel_host {
public:
    // A type button's click: 0 transparent, 1 white, 2 black, 3 image.
    virtual void background_type_clicked(int type) = 0;
    // The picture made the background, with a refresh and the photo fitted
    // onto it; one that cannot be read keeps the current background. False,
    // and nothing changed, when the background may not change now (a folder
    // batch runs; the window says so).
    virtual bool open_background(const QString& path) = 0;
    // The neighbouring picture of the background's folder (wrapping).
    virtual void background_previous() = 0;
    virtual void background_next() = 0;

protected:
    ~background_panel_host() = default;
};

class background_panel {
    Q_DECLARE_TR_FUNCTIONS(background_panel)
public:
    // window: the owner of the panel's connections and the parent of its
    // file dialog.
    background_panel(QWidget& window, keying_engine& engine, QSettings& settings, background_panel_controls& controls,
                     background_panel_host& host)
        : window_(window), engine_(engine), settings_(settings), controls_(controls), host_(host)
    {
    }

    // Builds the panel into the column and fills its controls.
    void build(QVBoxLayout* column);

private:
    void open_background_file();

    QWidget& window_;
    keying_engine& engine_;
    QSettings& settings_;
    background_panel_controls& controls_;
    background_panel_host& host_;
};
