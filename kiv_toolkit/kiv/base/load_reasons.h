#pragma once
// Every sentence that says why a picture file was not loaded, in English,
// with "%1", "%2" … where numbers and names go. The loaders, the decoder
// program and the translation of their lines into the person's language all
// take them from here, so a sentence reworded is reworded everywhere.
#include <initializer_list>
#include <string>

namespace kiv {

enum class load_reason {
    picture_cut_short,
    header_cut_short,
    header_damaged,
    no_picture_size,
    too_many_pixels,
    memory_short,
    tiles_too_large,
    undecodable,
    data_damaged,
    strip_without_data,
    tile_without_data,
    unit_overruns,
    profile_too_large,
    tags_too_large,
    no_reason,
    took_too_long,
    did_not_finish,
    decoder_crashed,
    decoder_failed,
    decoder_not_started,
    picture_not_taken,
    decoder_missing,
    pixels_do_not_fit,
    no_memory_to_decode,
    pixels_not_stored,
    pixels_not_converted,
    unsupported_depth,
    png_decoder_not_started,
    jpeg_decoder_not_started,
    camera_raw_failed,
    is_folder,
    not_regular,
    file_too_large,
    became_shorter,
    cannot_be_found,
    cannot_be_examined,
    cannot_be_opened,
    cannot_be_read,
    resource_unreadable,
    no_file_named,
    signed_samples,
    complex_samples,
    float_samples,
    library_refused,
    kind_not_read,
    components_differ,
    component_count,
    channels_not_read,
    count // not a reason
};

// The sentence as written, its places unfilled.
const char* load_reason_sentence(load_reason reason);

// The sentence with its places filled from words, in order.
std::string load_reason_text(load_reason reason, std::initializer_list<std::string> words = {});

} // namespace kiv
