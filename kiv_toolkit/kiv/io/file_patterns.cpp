/*
 * Hands out picture name patterns by reference: the non-RAW list is held here, the RAW one is
 * passed on from raw_file_patterns.
 */
#include "kiv/io/file_patterns.h"
#include "kiv/io/image_load.h"

namespace kiv {
namespace freeimage_file_extensions {

const QStringList& filter_normal()
{
    // Built once, on the first call, even if several threads arrive together; the returned
    // reference stays valid until static destruction at exit.
    static const QStringList patterns = {
        "*.png", "*.jpg", "*.jpeg", "*.jif",  "*.jfif", "*.jfi",  "*.jpe",  "*.gif", "*.bmp", "*.tif",
        "*.tiff", "*.psd", "*.tga", "*.targa", "*.jp2", "*.j2k", "*.j2c",  "*.ico", "*.hdr", "*.cut",
        "*.dds", "*.exr", "*.g3",  "*.iff",  "*.lbm",  "*.jng",  "*.jxr",  "*.wdp", "*.hdp", "*.koa",
        "*.mng", "*.pbm", "*.pcd", "*.pcx",  "*.pfm",  "*.pgm",  "*.pct",  "*.pict", "*.pic", "*.ppm",
        "*.ras", "*.sgi", "*.wap", "*.wbmp", "*.wbm",  "*.webp", "*.xbm",  "*.xpm"};
    return patterns;
}

const QStringList& filter_raw()
{
    return raw_file_patterns();
}

} // namespace freeimage_file_extensions
} // namespace kiv
