#include "workflow/photo_decode.h"
#include "kiv/io/image_load.h"
#include "kiv/ui/display_profile.h"
#include <QFileInfo>

decoded_photo recall_or_decode_photo(const recent_image_buffer& recent, const QString& path, bool ignore_orientation)
{
    decoded_photo result;
    result.image = recent.image(path, result.stamp, buffered_image::photo_kind);
    if (result.image) {
        result.from_buffer = true;
        return result;
    }
    // The stamp is read before decoding: a file that changes meanwhile reads
    // as changed at the next lookup, never as the pixels decoded here.
    result.stamp = file_stamp::of(path);
    if (!QFileInfo(path).isFile())
        return result;
    result.image.load(path, false, false, !ignore_orientation);
    if (result.image)
        result.image.convert_to_32_bits();
    return result;
}

void* display_profile()
{
    cmsHPROFILE profile = kiv::monitor_profile_helper::get_primary_display_profile();
    return profile ? profile : cmsCreate_sRGBProfile();
}
