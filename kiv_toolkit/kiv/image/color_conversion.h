#pragma once
// Single-colour conversions between RGB and the cylindrical models HSV and HCL.
//
// HSV integer form: hue in whole degrees, saturation and value in whole percent.
// HSV float form: hue in degrees, saturation and value 0..1.
// HCL form: hue in thousandths of a degree (0..359999, 360000 for pure 8-bit reds),
// chroma and lightness 0..100000 (thousandths of a percent); lightness is the
// mean of the largest and smallest channel, chroma their difference.
#include "kiv/image/pixel.h"

namespace kiv {

void rgb_to_hsv(unsigned char r, unsigned char g, unsigned char b, int& h, int& s, int& v);
void rgb_to_hsv_float(unsigned char r, unsigned char g, unsigned char b, float& h, float& s, float& v);

// The colour bytes of an HSV colour as red, green, blue.
void hsv_to_rgb_bytes(int h, int s, int v, unsigned char& r, unsigned char& g, unsigned char& b);
void hsv_float_to_rgb_bytes(float h, float s, float v, unsigned char& r, unsigned char& g, unsigned char& b);

// P = pixel<3, unsigned char> (bytes red, green, blue) or pixel<4, unsigned char>
// (bytes blue, green, red, 0: a 32-bit ARGB word in memory).
template <class P>
P pixel_hsv(int h, int s, int v);
template <class P>
P pixel_hsv_float(float h, float s, float v);

void rgb_to_hcl(unsigned char r, unsigned char g, unsigned char b, int& h, int& c, int& l);
void rgb_to_hcl(unsigned short r, unsigned short g, unsigned short b, int& h, int& c, int& l);

// T = int or unsigned char.
template <class T>
void hcl_to_rgb_8(int h, int c, int l, T& r, T& g, T& b);
// T = unsigned short, int or float.
template <class T>
void hcl_to_rgb_16(int h, int c, int l, T& r, T& g, T& b);
// Keeps the chroma and moves the lightness where the two do not fit together.
template <class T>
void hcl_to_rgb_16_adapt_luminance(int h, int c, int l, T& r, T& g, T& b);

} // namespace kiv
