#pragma once

namespace kiv {

// Adds the bundled fonts ":/images/FreeSans.ttf" and ":/images/FreeSansBold.ttf"
// to the application's font database. FreeSansBold.ttf names its family
// "FreeSans" (style Bold), so it is added a second time under the family name
// "FreeSansBold": QFont("FreeSansBold") then gives the bold face at any weight.
// Safe to call more than once; returns false when a font could not be added.
bool add_application_fonts();

} // namespace kiv
