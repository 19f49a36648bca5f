#pragma once
// Where a photo of pw x ph goes on a background of bw x bh when it is fitted
// into it: a relatively taller photo is scaled to the background's height and
// centred across, any other keeps scale 1 (the background's width) and is
// centred up and down.
#include <QPoint>

struct background_fit {
    float scale = 1.0f;
    QPoint shift;
};

background_fit fit_photo_to_background(int pw, int ph, int bw, int bh);
