#include "kiv/io/raw_decoder.h"
#include <libraw/libraw.h>
#include <memory>
#include <new>

namespace kiv {

bool decode_camera_raw(const void* data, std::size_t size, const raw_pixels_sink& sink, std::string& error)
{
    if (!data || size == 0) {
        error = "no data";
        return false;
    }
    // LibRaw's object is large; keep it off the stack.
    std::unique_ptr<LibRaw> raw(new (std::nothrow) LibRaw(0));
    if (!raw) {
        error = "out of memory";
        return false;
    }
    libraw_output_params_t& params = raw->imgdata.params;
    params.use_camera_wb = 1;
    params.use_camera_matrix = 1;
    params.output_bps = 16;
    params.gamm[0] = 1.0; // linear output: the tone curve is applied later
    params.gamm[1] = 1.0;
    params.user_qual = 3; // AHD demosaicing
    params.fbdd_noiserd = 2;
    params.threshold = 150.0f;

    int status = raw->open_buffer(const_cast<void*>(data), size);
    if (status == LIBRAW_SUCCESS)
        status = raw->unpack();
    if (status == LIBRAW_SUCCESS)
        status = raw->dcraw_process();
    if (status != LIBRAW_SUCCESS) {
        error = libraw_strerror(status);
        return false;
    }
    libraw_processed_image_t* image = raw->dcraw_make_mem_image(&status);
    if (!image) {
        error = libraw_strerror(status);
        return false;
    }
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> owner(image,
                                                                                       LibRaw::dcraw_clear_mem);
    if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 16 || (image->colors != 1 && image->colors != 3)) {
        error = "unexpected output layout";
        return false;
    }
    if (!sink(image->width, image->height, image->colors, reinterpret_cast<const std::uint16_t*>(image->data))) {
        error = "the pixels could not be stored";
        return false;
    }
    return true;
}

} // namespace kiv
