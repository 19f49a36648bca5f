/*
 * Checks how a FreeImage-backed image takes on a colour profile, builds a forward and a reverse
 * Little CMS transform from it, and sends its pixels through the forward one. Small helpers make
 * profiles in memory, patch their header bytes and pass them in as an open handle or as a raw
 * block, the two routes into set_icc_profile. The tests follow the pair of transforms from
 * attaching through copying, replacing, failing and removal, and look at the resulting pixels and
 * at the text sent to stderr. Profile handles are owned by the test and must be closed by it,
 * whatever the image does with its own.
 */
#include "kiv/image/icc.h"
#include "kiv/image/image_unified.h"
#include "support/freeimage_fixture.h"
#include <FreeImage.h>
#include <QFile>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;
using profile_ptr = std::unique_ptr<void, decltype(&cmsCloseProfile)>;

// unique_ptr skips the deleter for null, so a failed creation can be held first and tested
// afterwards. The handle is also closed when an ASSERT leaves the test early.
profile_ptr hold(cmsHPROFILE p) { return profile_ptr(p, &cmsCloseProfile); }

QByteArray bytes_of(cmsHPROFILE p) { return kiv::profile_bytes(p); }

// Profile bytes whose header illuminant (bytes 68..79) says D65.
QByteArray with_d65_header(QByteArray bytes)
{
    // The array must already hold at least 80 bytes. It came in by value, so writing to it leaves
    // the caller's bytes alone.
    const cmsCIEXYZ d65 = {0.9505, 1.0, 1.0890};
    const double xyz[3] = {d65.X, d65.Y, d65.Z};
    for (int i = 0; i < 3; ++i) {
        // ICC numbers are big-endian, so the highest byte goes first: 1.0 becomes 65536, or
        // 0x00010000, and is stored as 00 01 00 00.
        const uint32_t v = static_cast<uint32_t>(kiv::cmsDoubleTo15Fixed16(xyz[i]));
        for (int b = 0; b < 4; ++b)
            bytes[68 + i * 4 + b] = static_cast<char>(v >> (24 - 8 * b));
    }
    return bytes;
}

void attach(kiv::image_freeimage& img, const QByteArray& bytes)
{
    // The block merely borrows the buffer. A caller may pass a temporary array that dies right
    // after the call, so the image can't lean on this pointer later.
    FIICCPROFILE block{};
    block.size = static_cast<DWORD>(bytes.size());
    block.data = const_cast<char*>(bytes.constData());
    img.set_icc_profile(&block);
}

cmsHPROFILE make_cmyk_profile()
{
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(p, 2.1);
    cmsSetDeviceClass(p, cmsSigOutputClass);
    cmsSetColorSpace(p, cmsSigCmykData);
    cmsSetPCS(p, cmsSigLabData);
    // Four inputs for CMYK and three outputs for Lab have to agree with the colour space and PCS
    // set above. Two grid points per input give 16 nodes of 3 values.
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 2, 4, 3, nullptr));
    cmsWriteTag(p, cmsSigAToB0Tag, lut);
    // Writing the tag stored a duplicate, so the pipeline is still ours to free, and its stage
    // goes with it.
    cmsPipelineFree(lut);
    return p;
}

cmsHPROFILE make_grey_profile()
{
    cmsToneCurve* g = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE p = cmsCreateGrayProfile(cmsD50_xyY(), g);
    cmsFreeToneCurve(g);
    return p;
}

std::string stderr_of(const std::function<void()>& f)
{
    // googletest allows one stderr capture at a time, so f must not start another, and it must
    // return normally for the capture to be closed.
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

TEST(Icc, TransformsForRgbProfiles)
{
    struct cas {
        const char* name;
        std::function<cmsHPROFILE()> make;
    };
    const cas cases[] = {{"sRGB", &kiv::create_srgb_profile}, {"Adobe RGB", &kiv::load_adobe_rgb_profile}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto profile = hold(c.make());
        ASSERT_NE(profile.get(), nullptr);
        freeimage img(2, 1, kiv::pixel_argb(0xff808080u));
        img.get(1, 0) = 0xffff0000u; // pure red
        // The cast names the overload that takes an open handle, as opposed to the one taking a
        // FIICCPROFILE block.
        img.set_icc_profile(static_cast<void*>(profile.get()));
        ASSERT_NE(img.get_icc_profile_transform(), nullptr);
        ASSERT_NE(img.get_icc_profile_transform_reverse(), nullptr);
        EXPECT_TRUE(img.profile_is_d50());
        img.apply_icc_profile(img.get_icc_profile_transform());
        // Grey stays neutral; both primaries' red is (near) the same colour.
        const kiv::pixel_argb grey = img.get(0, 0);
        // Comparing blue with green and then with red tests neutrality without fixing the grey
        // level, which may differ between the two profiles' curves.
        EXPECT_EQ(grey & 0xff, (grey >> 8) & 0xff);
        EXPECT_EQ(grey & 0xff, (grey >> 16) & 0xff);
        const kiv::pixel_argb red = img.get(1, 0);
        EXPECT_GE((red >> 16) & 0xff, 250u);
        EXPECT_LE((red >> 8) & 0xff, 5u);
        EXPECT_EQ(red >> 24, 0xffu);

        // A copy's pair (it may share one with the original) still converts
        // once the original is gone.
        auto original = std::make_unique<freeimage>(2, 1, kiv::pixel_argb(0xff808080u));
        original->get(1, 0) = 0xffff0000u;
        original->set_icc_profile(static_cast<void*>(profile.get()));
        freeimage copy(*original);
        // The key has to be read before the reset below destroys the original.
        const std::uint64_t key = original->get_icc_profile_transform_key();
        original.reset();
        ASSERT_NE(copy.get_icc_profile_transform(), nullptr);
        ASSERT_NE(copy.get_icc_profile_transform_reverse(), nullptr);
        EXPECT_EQ(copy.get_icc_profile_transform_key(), key);
        copy.apply_icc_profile(copy.get_icc_profile_transform());
        // The copy began with the same pixels and profile as img, so its results must match to the
        // bit, with no tolerance.
        EXPECT_EQ(copy.get(0, 0), grey);
        EXPECT_EQ(copy.get(1, 0), red);
    }
}

TEST(Icc, AdobeResourceIsThePublishedColourSpace)
{
    auto resource = hold(kiv::load_adobe_rgb_profile());
    ASSERT_NE(resource.get(), nullptr);
    EXPECT_EQ(kiv::get_profile_info(resource.get(), cmsInfoDescription), QStringLiteral("Adobe RGB (1998)"));

    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    // 563/256 is 2.19921875; a plain 2.2 would describe a slightly different curve.
    cmsToneCurve* g = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {g, g, g};
    auto reference = hold(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(g);
    auto lab = hold(cmsCreateLab4Profile(nullptr));
    // The pure colours test the primaries, the grey tests the tone curve, and the last one tests
    // both together.
    const unsigned char colours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}, {10, 200, 60}};
    for (const auto& rgb : colours) {
        double a[3], b[3];
        // p serves as both selector and destination: the address of a picks the bundled profile,
        // that of b the reference, and the Lab result lands in the same array.
        for (auto* p : {&a, &b}) {
            cmsHTRANSFORM t = cmsCreateTransform(p == &a ? resource.get() : reference.get(), TYPE_RGB_8, lab.get(),
                                                 TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
            ASSERT_NE(t, nullptr);
            cmsDoTransform(t, rgb, *p, 1);
            cmsDeleteTransform(t);
        }
        // A Lab difference of 0.01 is far below what an eye can see, yet leaves room for rounding
        // in the stored profile.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a[i], b[i], 0.01) << int(rgb[0]) << "," << int(rgb[1]) << "," << int(rgb[2]);
    }
}

TEST(Icc, SixteenBitTransformKeepsRedInTheFirstChannel)
{
    freeimage img = kiv_test::adopt_bitmap(FreeImage_AllocateT(FIT_RGBA16, 3, 2));
    // One pixel is four 16-bit channels, hence the step of 4. The odd alpha of 40000 would expose
    // a transform that cleared it or made it opaque.
    for (int y = 0; y < 2; ++y) {
        auto* p = reinterpret_cast<uint16_t*>(img.data_row(y));
        for (int x = 0; x < 3; ++x, p += 4)
            p[0] = 65535, p[1] = 0, p[2] = 0, p[3] = 40000;
    }
    auto srgb = hold(kiv::create_srgb_profile());
    img.set_icc_profile(static_cast<void*>(srgb.get()));
    ASSERT_TRUE(img.transform_in_place(img.get_icc_profile_transform()));
    // Offset 8 is two pixels of four channels, so this is the third pixel of the second row, the
    // last one in the image.
    const auto* p = reinterpret_cast<const uint16_t*>(img.data_row(1)) + 8;
    EXPECT_GE(p[0], 65000);
    EXPECT_LE(p[1], 300);
    EXPECT_LE(p[2], 300);
    EXPECT_EQ(p[3], 40000);
}

// The blocks share one image and run on the pixels and transforms left by earlier ones, so their
// order matters.
TEST(Icc, TransformLifeCycle)
{
    auto srgb = hold(kiv::create_srgb_profile());
    freeimage img(3, 3, kiv::pixel_argb(0xff336699u));
    img.set_icc_profile(static_cast<void*>(srgb.get()));
    ASSERT_NE(img.get_icc_profile_transform(), nullptr);

    {
        SCOPED_TRACE("dummy transform leaves pixels unchanged");
        img.create_dummy_transform();
        // A partly transparent pixel shows that alpha passes through untouched as well as colour.
        img.get(2, 2) = 0x7f010203u;
        img.apply_icc_profile(img.get_icc_profile_transform());
        EXPECT_EQ(img.get(0, 0), 0xff336699u);
        EXPECT_EQ(img.get(2, 2), 0x7f010203u);
    }
    {
        SCOPED_TRACE("null from-profile: message, both transforms gone");
        const std::string err = stderr_of([&] { img.create_transform(nullptr, srgb.get(), 0); });
        EXPECT_NE(err.find("create_transform from_profile is nullptr. Can't create transform!"), std::string::npos);
        EXPECT_EQ(img.get_icc_profile_transform(), nullptr);
        EXPECT_EQ(img.get_icc_profile_transform_reverse(), nullptr);
        // A working transform is put back first, so that the null target profile below has
        // something to clear.
        img.create_transform(srgb.get());
        EXPECT_NE(img.get_icc_profile_transform(), nullptr);
        img.create_transform(srgb.get(), nullptr, 0);
        EXPECT_EQ(img.get_icc_profile_transform(), nullptr);
    }
    {
        SCOPED_TRACE("apply with a null transform changes nothing");
        const std::string err = stderr_of([&] { img.apply_icc_profile(nullptr); });
        EXPECT_NE(err.find("apply_icc_profile No icc_profile_transform"), std::string::npos);
        EXPECT_EQ(img.get(0, 0), 0xff336699u);
    }
    {
        SCOPED_TRACE("apply on an 8-bit image asserts");
        freeimage grey(2, 2, kiv::pixel_w(1));
        std::string report;
        // A failed assertion arrives here as a thrown std::string. The null argument also shows
        // that depth is checked before the transform is.
        try {
            grey.apply_icc_profile(nullptr);
        } catch (const std::string& r) {
            report = r;
        }
        EXPECT_NE(report.find("\"bytes_per_pixel()==4\""), std::string::npos);
    }
    {
        SCOPED_TRACE("a transform made for another depth is refused");
        img.create_transform(srgb.get());
        freeimage wide = kiv_test::adopt_bitmap(FreeImage_AllocateT(FIT_RGBA16, 3, 3));
        // The transform expects 4 bytes per pixel and this bitmap has 8, so running it would
        // misread the channels.
        EXPECT_FALSE(wide.transform_in_place(img.get_icc_profile_transform()));
    }
    {
        SCOPED_TRACE("re-attaching the bitmap's own block");
        // Source and destination are the same block here. Releasing the old data before copying it
        // would lose the bytes, which the description check below would reveal.
        img.set_icc_profile(img.get_icc_profile());
        ASSERT_NE(img.get_profile(), nullptr);
        EXPECT_EQ(kiv::get_profile_info(img.get_profile(), cmsInfoDescription), QStringLiteral("sRGB built-in"));
    }
    {
        SCOPED_TRACE("removing the profile removes its transforms");
        // A bare nullptr could match either pointer overload, so the cast is needed.
        img.set_icc_profile(static_cast<FIICCPROFILE*>(nullptr));
        EXPECT_EQ(img.get_profile(), nullptr);
        // The block pointer stays usable after removal; a size of zero is what says that there is
        // no profile.
        EXPECT_EQ(img.get_icc_profile()->size, 0u);
        EXPECT_EQ(img.get_icc_profile_transform(), nullptr);
    }
}

TEST(Icc, ProfilesOfAnotherColourModelAreDropped)
{
    struct cas {
        const char* name;
        std::function<cmsHPROFILE()> make;
    };
    const cas cases[] = {{"grey", &make_grey_profile},
                         {"Lab", [] { return cmsCreateLab4Profile(nullptr); }},
                         {"CMYK", &make_cmyk_profile}};
    auto srgb = hold(kiv::create_srgb_profile());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto profile = hold(c.make());
        ASSERT_NE(profile.get(), nullptr);
        const QByteArray d65 = with_d65_header(bytes_of(profile.get()));
        ASSERT_GT(d65.size(), 80);

        freeimage img(2, 2, kiv::pixel_argb(0xff204060u));
        // Starting from a valid sRGB profile proves that the refused one clears the old profile
        // and its pair, instead of leaving them in force.
        img.set_icc_profile(static_cast<void*>(srgb.get()));
        attach(img, d65);
        EXPECT_EQ(img.get_profile(), nullptr);
        EXPECT_EQ(img.get_icc_profile()->size, 0u);
        EXPECT_EQ(img.get_icc_profile_transform(), nullptr);
        EXPECT_FALSE(img.profile_is_d50());
        img.apply_icc_profile(img.get_icc_profile_transform());
        EXPECT_EQ(img.get(1, 1), 0xff204060u);

        // Asked directly, Little CMS refuses and no transform is kept.
        auto opened = hold(cmsOpenProfileFromMem(d65.constData(), static_cast<cmsUInt32Number>(d65.size())));
        ASSERT_NE(opened.get(), nullptr);
        // Creation fails because the image's pixels are described as RGB while the source profile
        // is grey, Lab or CMYK.
        const std::string err = stderr_of([&] { img.create_transform(opened.get(), srgb.get(), 0); });
        EXPECT_NE(err.find("failed to create icc_profile_transform!"), std::string::npos);
        EXPECT_EQ(img.get_icc_profile_transform(), nullptr);
        EXPECT_EQ(img.get_icc_profile_transform_reverse(), nullptr);
    }
}

TEST(Icc, D50Header)
{
    auto srgb = hold(kiv::create_srgb_profile());
    freeimage img(1, 1, true);
    // An image without a profile doesn't count as D50.
    EXPECT_FALSE(img.profile_is_d50());
    img.set_icc_profile(static_cast<void*>(srgb.get()));
    EXPECT_TRUE(img.profile_is_d50());
    // An RGB profile with a D65 header stays attached, but is not D50.
    attach(img, with_d65_header(bytes_of(srgb.get())));
    ASSERT_NE(img.get_profile(), nullptr);
    EXPECT_FALSE(img.profile_is_d50());
}

TEST(Icc, FixedPointAndTexts)
{
    EXPECT_EQ(kiv::cmsAdjustEndianess32(0x11223344u), 0x44332211u);
    // 0.9642 x 65536 is 63189.8 and 0.8249 x 65536 is 54060.6, so both X and Z need rounding to
    // nearest; truncation would give one less.
    EXPECT_EQ(kiv::cmsDoubleTo15Fixed16(cmsD50_XYZ()->X), 63190);
    EXPECT_EQ(kiv::cmsDoubleTo15Fixed16(cmsD50_XYZ()->Y), 65536);
    EXPECT_EQ(kiv::cmsDoubleTo15Fixed16(cmsD50_XYZ()->Z), 54061);
    // The value is divided by 65536 with its sign kept: -98304 gives -1.5, and 212992 below gives
    // 3.25.
    EXPECT_DOUBLE_EQ(kiv::cms15Fixed16toDouble(-(65536 + 32768)), -1.5);
    EXPECT_DOUBLE_EQ(kiv::cms15Fixed16toDouble(65536 * 3 + 16384), 3.25);

    EXPECT_EQ(kiv::get_profile_info(nullptr, cmsInfoDescription), QString());
    auto adobe = hold(kiv::load_adobe_rgb_profile());
    EXPECT_TRUE(kiv::get_profile_info(adobe.get(), cmsInfoCopyright).startsWith(QStringLiteral("Built with")));
}

} // namespace
