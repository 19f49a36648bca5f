#pragma once
#include <QString>

// The zoom list's read-out for a horizontal scale s: s x 100 in a field of 4
// with 2 decimals below 10 %, 1 below 100 %, none above, then "%"; a scale
// that is no number reads as 100 %.
QString zoom_readout_text(double scale);
