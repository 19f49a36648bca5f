/*
 * Finds the FreeImage format for a path in two steps. FreeImage is asked first, and any format it
 * names is returned at once. Otherwise the text after the last dot is looked up in a fixed table
 * of extensions, and a name the table lacks gets FreeImage's negative answer back. The table is
 * constant and no state is kept between calls.
 */
#include "kiv/io/freeimage_file_type.h"
#include <iostream>
#include <string>

namespace kiv {

namespace {
// The extension is written without its dot and in lower case, because it is compared with text
// already lowered.
struct extension_format {
    const char* extension;
    FREE_IMAGE_FORMAT format;
};

// Tried in this order; the most common formats first.
const extension_format table[] = {
    {"bmp", FIF_BMP},    {"jpg", FIF_JPEG},   {"jpeg", FIF_JPEG},   {"jpe", FIF_JPEG},  {"jfif", FIF_JPEG},
    {"png", FIF_PNG},    {"ico", FIF_ICO},    {"jng", FIF_JNG},     {"koala", FIF_KOALA}, {"koa", FIF_KOALA},
    {"lbm", FIF_LBM},    {"iff", FIF_IFF},    {"mng", FIF_MNG},     {"pbm", FIF_PBM},   {"pnm", FIF_PBM},
    {"pbmraw", FIF_PBMRAW}, {"pcd", FIF_PCD}, {"pcx", FIF_PCX},     {"pgm", FIF_PGM},   {"pgmraw", FIF_PGMRAW},
    {"ppm", FIF_PPM},    {"ppmraw", FIF_PPMRAW}, {"ras", FIF_RAS},  {"tga", FIF_TARGA}, {"icb", FIF_TARGA},
    {"vda", FIF_TARGA},  {"vst", FIF_TARGA},  {"tiff", FIF_TIFF},   {"tif", FIF_TIFF},  {"wbmp", FIF_WBMP},
    {"psd", FIF_PSD},    {"cut", FIF_CUT},    {"xbm", FIF_XBM},     {"bm", FIF_XBM},    {"xpm", FIF_XPM},
    {"pm", FIF_XPM},     {"dds", FIF_DDS},    {"gif", FIF_GIF},     {"hdr", FIF_HDR},   {"faxg3", FIF_FAXG3},
    {"g3", FIF_FAXG3},   {"sgi", FIF_SGI},    {"bw", FIF_SGI},      {"rgb", FIF_SGI},   {"rgba", FIF_SGI},
    {"exr", FIF_EXR},    {"j2k", FIF_J2K},    {"j2c", FIF_J2K},     {"jp2", FIF_JP2},   {"jpf", FIF_JP2},
    {"jpm", FIF_JP2},    {"jpg2", FIF_JP2},   {"jpx", FIF_JP2},     {"jpc", FIF_JP2},   {"mj2", FIF_JP2},
    {"pfm", FIF_PFM},    {"pict", FIF_PICT},  {"pic", FIF_PICT},    {"pct", FIF_PICT},  {"raw", FIF_RAW},
    {"webp", FIF_WEBP},  {"jxr", FIF_JXR},    {"hdp", FIF_JXR},     {"wdp", FIF_JXR},
};
} // namespace

FREE_IMAGE_FORMAT FreeImage_get_file_type(const QString& path)
{
    const QString lower = path.toLower();
    const std::wstring wide = lower.toStdWString();
    // FreeImage answers the wide-character question only on Windows; elsewhere
    // it is -1 and the table decides.
    const FREE_IMAGE_FORMAT ret = FreeImage_GetFileTypeU(wide.c_str(), 0);
    // FreeImage's formats start at 0 (FIF_BMP) and FIF_UNKNOWN is -1, so the test must include 0.
    if (ret >= 0)
        return ret;
    // Only the last dot counts: "scan.tar.PNG" gives "png". Without a dot the whole text is taken,
    // so a bare "PNG" finds its format too.
    const int dot = lower.lastIndexOf(QLatin1Char('.'));
    const QString ending = dot >= 0 ? lower.mid(dot + 1) : lower;
    // Printed only when the table has to decide; a format named by FreeImage returns before this.
    std::cout << "ending" << ": " << ending.toStdString() << " " << "(int)ret" << ": " << static_cast<int>(ret)
              << " " << std::endl;
    // The whole ending must match, so spellings such as "tif" and "tiff" each need their own
    // entry.
    for (const auto& entry : table)
        if (ending == QLatin1String(entry.extension))
            return entry.format;
    // Still negative here, which tells the caller that neither step knew the format.
    return ret;
}

} // namespace kiv
