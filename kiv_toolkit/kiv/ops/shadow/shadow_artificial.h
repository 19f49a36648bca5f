#pragma once
// The artificial ground shadow of a cut-out: the subject's alpha, blurred and
// scaled by a strength, minus a copy of the silhouette moved up and widened,
// added under the subject; colours are multiplied by their alpha.
//
// Member entry: image_unified<Impl>::shadow_artificial(strength, shadow_blur,
// mask_blur, mask_offset, mask_spread), for 4-byte images; the geometric
// parameters are fractions of the longer image side.
#include "kiv/image/image_unified.h"
#include <QRect>

namespace kiv {

// Kernels on a view of packed 32-bit ARGB rows. Errors (a failed allocation in
// the kernel or in one of its two branch tasks) reach the caller as exceptions
// after both tasks have ended; the image is written only by the last step.
void shadow_artificial_sse2(image_access_argb32 view, float strength, float shadow_blur, float mask_blur,
                            float mask_offset, float mask_spread);
void shadow_artificial_avx2(image_access_argb32 view, float strength, float shadow_blur, float mask_blur,
                            float mask_offset, float mask_spread);

// The same in two steps, so that a caller may keep the plane and apply it again
// to a part of a freshly composed picture (a painted area) instead of
// darkening the rest anew: the plane of the view's alpha (empty for a
// strength not above 0; the view is not changed), and the last step, which
// applies a plane of the view's size to a rectangle of the view. Applying the
// plane to the whole view gives the bytes of shadow_artificial.
image_unified<image_simple<1, unsigned char>> shadow_artificial_plane(image_access_argb32 view, float strength,
                                                                      float shadow_blur, float mask_blur,
                                                                      float mask_offset, float mask_spread, bool avx2);
// The plane put into target, whose memory is reused where it already has the
// view's size (the same picture refreshed); target is left empty for a
// strength not above 0. Its bytes are those shadow_artificial_plane returns.
void shadow_artificial_plane_into(image_access_argb32 view, float strength, float shadow_blur, float mask_blur,
                                  float mask_offset, float mask_spread, bool avx2,
                                  image_unified<image_simple<1, unsigned char>>& target);
void shadow_artificial_apply(image_access_argb32 view, const image_unified<image_simple<1, unsigned char>>& plane,
                             QRect rect, bool avx2);

template <>
void image_unified<image_simple<1, unsigned char>>::shadow_artificial(float, float, float, float, float);
template <>
void image_unified<image_simple<3, unsigned char>>::shadow_artificial(float, float, float, float, float);
template <>
void image_unified<image_simple<4, unsigned char>>::shadow_artificial(float, float, float, float, float);
template <>
void image_unified<image_crossbreed>::shadow_artificial(float, float, float, float, float);
template <>
void image_unified<image_freeimage>::shadow_artificial(float, float, float, float, float);

} // namespace kiv
