#pragma once
// Merging a correction layer into a mask: with L the layer's and M the mask's
// byte, M becomes clamp(M + (L == 127 ? 0 : 2L - 255), 0, 255), so 255 forces
// opaque, 0 forces transparent and 127 leaves the pixel alone. The twins work
// on whole 16 or 32 bytes with saturating byte arithmetic and give the same bytes.

// Merges count bytes of layer into mask.
using layer_merge_span = void (*)(const unsigned char* layer, unsigned char* mask, int count);

void layer_merge_span_reference(const unsigned char* layer, unsigned char* mask, int count);
void layer_merge_span_sse2(const unsigned char* layer, unsigned char* mask, int count);
void layer_merge_span_avx2(const unsigned char* layer, unsigned char* mask, int count);
