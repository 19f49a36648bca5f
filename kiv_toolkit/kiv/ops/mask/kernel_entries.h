#pragma once
// The kernel entries of a mask operation on one storage type: one with the
// SSE2 build forced and one with the AVX2 build, each calling the operation's
// run(img, bytes per pixel, radius, build). Used inside namespace kiv.
#define KIV_MASK_KERNEL_ENTRIES(run, sse2_name, avx2_name, T, bpp)                                                     \
    void sse2_name(image_unified<T>& img, int r)                                                                       \
    {                                                                                                                  \
        run(img, bpp, r, simd_build::sse2);                                                                            \
    }                                                                                                                  \
    void avx2_name(image_unified<T>& img, int r)                                                                       \
    {                                                                                                                  \
        run(img, bpp, r, simd_build::avx2);                                                                            \
    }
