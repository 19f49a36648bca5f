#include "kiv/io/jpeg_reader.h"
#include "kiv/base/load_reasons.h"
#include <jerror.h>

namespace kiv {

namespace {

// Warnings about the file that leave every pixel as written: stray bytes
// between segments (common in camera files), a JFIF revision or an Adobe
// transform code of a later writer, a profile marker libjpeg cannot parse
// (the profile is read elsewhere, whole or not at all), and scan parameters
// a baseline file should not carry, which libjpeg ignores.
bool harmless(int code)
{
    switch (code) {
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_BOGUS_ICC:
    case JWRN_NOT_SEQUENTIAL:
        return true;
    default:
        return false;
    }
}

std::string message_of(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX] = {};
    info->err->format_message(info, text);
    return text;
}

void on_error(j_common_ptr info)
{
    auto* e = static_cast<jpeg_reader::errors*>(info->err);
    e->fatal = message_of(info);
    std::longjmp(e->jump, 1);
}

// The traces of the marker segments libjpeg reads, other than a scan's.
bool segment_read(int code)
{
    switch (code) {
    case JTRC_SOI:
    case JTRC_SOF:
    case JTRC_DHT:
    case JTRC_DQT:
    case JTRC_DRI:
    case JTRC_DAC:
    case JTRC_EOI:
    case JTRC_APP0:
    case JTRC_APP14:
    case JTRC_JFIF:
    case JTRC_JFIF_EXTENSION:
    case JTRC_JFIF_BADTHUMBNAILSIZE:
    case JTRC_ADOBE:
    case JTRC_MISC_MARKER:
    case JTRC_PARMLESS_MARKER:
        return true;
    default:
        return false;
    }
}

void on_message(j_common_ptr info, int level)
{
    auto* e = static_cast<jpeg_reader::errors*>(info->err);
    const int code = e->msg_code;
    if (level >= 0) { // traces: what libjpeg read last, a scan's start or another segment
        if (code == JTRC_SOS) {
            e->in_scan = true;
            e->components_in_scans += e->msg_parm.i[0];
        } else if (segment_read(code))
            e->in_scan = false;
        return;
    }
    if (code == JWRN_JPEG_EOF)
        e->cut_short = true;
    else if (code == JWRN_EXTRANEOUS_DATA && e->in_scan)
        e->stray_after_data = true; // padding, or codes that ended early: told, not refused
    else if (!harmless(code)) {
        if (!e->damaged)
            e->first_damage = message_of(info);
        e->damaged = true;
    }
}

} // namespace

jpeg_reader::jpeg_reader(const unsigned char* data, std::size_t size) : data_(data), size_(size)
{
    info_.err = jpeg_std_error(&errors_);
    errors_.error_exit = on_error;
    errors_.emit_message = on_message;
    jpeg_create_decompress(&info_);
    jpeg_mem_src(&info_, data, static_cast<unsigned long>(size));
}

jpeg_reader::~jpeg_reader()
{
    jpeg_destroy_decompress(&info_);
}

bool jpeg_reader::read_header()
{
    if (setjmp(errors_.jump))
        return false;
    jpeg_read_header(&info_, TRUE);
    return !errors_.cut_short && !errors_.damaged;
}

bool jpeg_reader::read_pixels(unsigned char* rows, std::size_t pitch)
{
    if (setjmp(errors_.jump))
        return false;
    const bool inks = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
    info_.out_color_space = inks ? JCS_CMYK : JCS_EXT_BGRA;
    info_.dct_method = JDCT_ISLOW;
    info_.do_fancy_upsampling = TRUE;
    jpeg_start_decompress(&info_);
    // The inks of one row, in libjpeg's own memory (freed with it, even when it gives up).
    JSAMPARRAY ink_row = inks ? (*info_.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info_), JPOOL_IMAGE,
                                                           info_.output_width * 4, 1)
                              : nullptr;
    while (info_.output_scanline < info_.output_height) {
        unsigned char* out = rows + std::size_t(info_.output_scanline) * pitch;
        JSAMPROW row = inks ? ink_row[0] : out;
        jpeg_read_scanlines(&info_, &row, 1);
        for (JDIMENSION x = 0; inks && x < info_.output_width; ++x, row += 4, out += 4) {
            const unsigned k = row[3];
            out[0] = static_cast<unsigned char>(k * row[2] / 255);
            out[1] = static_cast<unsigned char>(k * row[1] / 255);
            out[2] = static_cast<unsigned char>(k * row[0] / 255);
            out[3] = 255;
        }
    }
    // (Before the end: a progressive file's record of its scans goes with it.)
    const bool coded_whole = every_code_read();
    // Up to the end of the picture: what libjpeg meets there is heard too.
    jpeg_finish_decompress(&info_);
    // A file that lacks only its end marker (some cameras and copies drop
    // it) still holds its whole picture, and readers show it whole. Not so
    // one whose data is followed by stray bytes up to its end, nor one that
    // ends in zeros: a copy into space taken beforehand leaves zeros there,
    // which decode as codes of their own, often with none left over.
    if (errors_.cut_short && !errors_.damaged && !errors_.stray_after_data && coded_whole && !ends_in_zeros())
        errors_.cut_short = false;
    return !errors_.cut_short && !errors_.damaged;
}

bool jpeg_reader::every_code_read() const
{
    // Arithmetic codes run out without a word: nothing tells where they stopped.
    if (info_.arith_code)
        return false;
    // Each progressive scan refines some coefficients to a bit; the picture
    // is whole once every coefficient of every component is to its last bit.
    if (info_.progressive_mode) {
        if (!info_.coef_bits)
            return false;
        for (int c = 0; c < info_.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (info_.coef_bits[c][k] != 0)
                    return false;
        return true;
    }
    // A sequential scan whose codes run out is heard as damage; each
    // component has to have had its scan.
    return errors_.components_in_scans >= info_.num_components;
}

bool jpeg_reader::ends_in_zeros() const
{
    // A scan's codes end padded with one bits: its last byte is zero only
    // where codes of zero bits end on a byte's bound, and the byte before it
    // hardly ever as well. Two zeros at the end are the zeros of a file not
    // yet written. (A zero after 0xff is the byte stuffed after a code's
    // 0xff, not a code's.)
    std::size_t zeros = 0;
    while (zeros < size_ && data_[size_ - 1 - zeros] == 0)
        ++zeros;
    if (zeros > 0 && zeros < size_ && data_[size_ - 1 - zeros] == 0xff)
        --zeros;
    return zeros >= 2;
}

std::string jpeg_reader::why() const
{
    if (errors_.cut_short)
        return load_reason_sentence(load_reason::picture_cut_short);
    if (errors_.damaged)
        return load_reason_sentence(load_reason::data_damaged);
    return load_reason_text(load_reason::library_refused, {errors_.fatal});
}

} // namespace kiv
