#pragma once
// JPEG 2000 files of the layouts FreeImage's writer never makes (12-bit
// samples, components at different resolutions), written losslessly with
// OpenJPEG. Tests using it link OpenJPEG (tests/CMakeLists.txt).
#include <QByteArray>
#include <openjpeg.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace kiv_test {

struct jpeg2000_picture {
    int width = 7;
    int height = 5;
    int components = 3;
    int precision = 12;
    int chroma_step = 1; // the second and later components every nth sample in both directions
    bool jp2 = false;    // the JP2 container, else a bare codestream
    // Sample c at (x, y) of the component's own grid, top row first.
    std::function<int(int x, int y, int c)> sample = [](int x, int y, int c) {
        return (x * 331 + y * 577 + c * 1013 + 100) % 4096;
    };
};

namespace detail {

struct jpeg2000_out {
    std::vector<unsigned char> bytes;
    std::size_t at = 0;
};

inline OPJ_SIZE_T jpeg2000_write(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* out = static_cast<jpeg2000_out*>(user);
    if (out->at + n > out->bytes.size())
        out->bytes.resize(out->at + n);
    std::memcpy(out->bytes.data() + out->at, buffer, n);
    out->at += n;
    return n;
}

inline OPJ_OFF_T jpeg2000_skip(OPJ_OFF_T n, void* user)
{
    auto* out = static_cast<jpeg2000_out*>(user);
    out->at = std::size_t(OPJ_OFF_T(out->at) + n);
    if (out->at > out->bytes.size())
        out->bytes.resize(out->at);
    return n;
}

inline OPJ_BOOL jpeg2000_seek(OPJ_OFF_T n, void* user)
{
    auto* out = static_cast<jpeg2000_out*>(user);
    out->at = std::size_t(n);
    if (out->at > out->bytes.size())
        out->bytes.resize(out->at);
    return OPJ_TRUE;
}

} // namespace detail

// The file; empty when OpenJPEG could not write it.
inline QByteArray write_jpeg2000(const jpeg2000_picture& p)
{
    std::vector<opj_image_cmptparm_t> parts(std::size_t(p.components));
    for (int c = 0; c < p.components; ++c) {
        opj_image_cmptparm_t& part = parts[std::size_t(c)];
        std::memset(&part, 0, sizeof part);
        const int step = c > 0 ? p.chroma_step : 1;
        part.dx = part.dy = OPJ_UINT32(step);
        part.w = OPJ_UINT32((p.width + step - 1) / step);
        part.h = OPJ_UINT32((p.height + step - 1) / step);
        part.prec = OPJ_UINT32(p.precision);
        part.sgnd = 0;
    }
    opj_image_t* image = opj_image_create(OPJ_UINT32(p.components), parts.data(),
                                          p.components >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    if (!image)
        return {};
    image->x0 = image->y0 = 0;
    image->x1 = OPJ_UINT32(p.width);
    image->y1 = OPJ_UINT32(p.height);
    for (int c = 0; c < p.components; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        for (OPJ_UINT32 y = 0; y < comp.h; ++y)
            for (OPJ_UINT32 x = 0; x < comp.w; ++x)
                comp.data[y * comp.w + x] = p.sample(int(x), int(y), c);
    }
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0; // lossless
    settings.cp_disto_alloc = 1;
    settings.irreversible = 0;
    settings.numresolution = 1; // a picture this small has no room for levels of detail
    opj_codec_t* codec = opj_create_compress(p.jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    detail::jpeg2000_out out;
    opj_stream_t* stream = opj_stream_default_create(OPJ_FALSE);
    opj_stream_set_write_function(stream, detail::jpeg2000_write);
    opj_stream_set_skip_function(stream, detail::jpeg2000_skip);
    opj_stream_set_seek_function(stream, detail::jpeg2000_seek);
    opj_stream_set_user_data(stream, &out, nullptr);
    const bool written = opj_setup_encoder(codec, &settings, image) && opj_start_compress(codec, image, stream) &&
                         opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    if (!written)
        return {};
    return QByteArray(reinterpret_cast<const char*>(out.bytes.data()), int(out.bytes.size()));
}

} // namespace kiv_test
