// Writes resources/images/LUT_desaturate_{red,green,blue}.3dl: for each key
// colour a 17-point ".3dl" look that turns key-coloured areas grey.
//
// For key channel K and the other two channels P, Q of a lattice colour c:
// key excess e = max(0, c_K - max(c_P, c_Q)), luma y = 0.2126 r + 0.7152 g
// + 0.0722 b, strength s = e / max(c_K, 1), and each output channel is
// c + (y - c) s. A colour without key excess stays as it is; a pure key
// colour becomes its luma grey.
//
// Lattice point i (0..16) stands for the colour 16 i, the last one for 255.
// Values are written as 10-bit numbers (first line 0 .. 1023), which the
// reader divides by 1024; each is the smallest number the reader turns back
// into the wanted byte, so the identity parts of the lattice are exact.
//
// Build and run from the repository root:
//   g++ -std=c++17 -O2 tools/make_desaturation_luts.cpp -o /tmp/make_desaturation_luts
//   /tmp/make_desaturation_luts resources/images
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The byte the reader makes of a 10-bit number: n / 1024, then
// trunc(v * 255 + 0.5) in single precision.
int decoded_byte(int n)
{
    const float v = static_cast<float>(n) / 1024.f;
    const float x = v * 255.f + 0.5f;
    return std::min(255, static_cast<int>(x));
}

int encoded(int byte)
{
    for (int n = 0; n <= 1023; ++n)
        if (decoded_byte(n) == byte)
            return n;
    return 1023;
}

int lattice_colour(int i)
{
    return std::min(16 * i, 255);
}

bool write_table(const std::string& path, int key)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    static const char* names[] = {"red", "green", "blue"};
    std::fprintf(f, "# Desaturates the %s key colour towards its luma grey.\n", names[key]);
    for (int i = 0; i <= 16; ++i)
        std::fprintf(f, i ? " %d" : "%d", i == 16 ? 1023 : 64 * i);
    std::fprintf(f, "\n");
    // Blue varies fastest, then green, then red.
    for (int ri = 0; ri <= 16; ++ri)
        for (int gi = 0; gi <= 16; ++gi)
            for (int bi = 0; bi <= 16; ++bi) {
                const double c[3] = {double(lattice_colour(ri)), double(lattice_colour(gi)),
                                     double(lattice_colour(bi))};
                const double other = std::max(c[(key + 1) % 3], c[(key + 2) % 3]);
                const double excess = std::max(0.0, c[key] - other);
                const double strength = excess / std::max(c[key], 1.0);
                const double luma = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
                int out[3];
                for (int k = 0; k < 3; ++k) {
                    const double v = c[k] + (luma - c[k]) * strength;
                    out[k] = encoded(std::clamp(static_cast<int>(std::lround(v)), 0, 255));
                }
                std::fprintf(f, "%d %d %d\n", out[0], out[1], out[2]);
            }
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output-folder\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const char* files[] = {"LUT_desaturate_red.3dl", "LUT_desaturate_green.3dl", "LUT_desaturate_blue.3dl"};
    for (int key = 0; key < 3; ++key) {
        const std::string path = folder + "/" + files[key];
        if (!write_table(path, key)) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
