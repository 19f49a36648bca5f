// Writes resources/icc/AdobeRGB1998.icc: the Adobe RGB (1998) colour space
// built with Little CMS from its published definition (primaries, D65 white
// point, gamma 563/256), so that no vendor file is copied.
//
// Build and run from the repository root:
//   g++ -std=c++17 -O2 tools/make_adobe_rgb_icc.cpp -o /tmp/make_adobe_rgb_icc -llcms2
//   /tmp/make_adobe_rgb_icc resources/icc/AdobeRGB1998.icc
#include <lcms2.h>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.icc\n", argv[0]);
        return 2;
    }
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {
        {0.6400, 0.3300, 1.0}, // red
        {0.2100, 0.7100, 1.0}, // green
        {0.1500, 0.0600, 1.0}, // blue
    };
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    if (!profile) {
        std::fprintf(stderr, "could not build the profile\n");
        return 1;
    }
    cmsSetProfileVersion(profile, 2.1);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Adobe RGB (1998)");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    cmsMLU* copyright = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(copyright, "en", "US", "Built with Little CMS from the published colour space definition");
    cmsWriteTag(profile, cmsSigCopyrightTag, copyright);
    cmsMLUfree(copyright);
    const bool ok = cmsSaveProfileToFile(profile, argv[1]);
    cmsCloseProfile(profile);
    if (!ok) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
