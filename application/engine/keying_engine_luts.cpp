#include "engine/lut_full.h"
#include "engine/lut_icc.h"
#include "engine/lut_load.h"
#include "kiv/parallel/block_digest.h"
#include "engine/keying_engine.h"

void keying_engine::calc_lut_full()
{
    ++look_builds; // before: a build that throws may have written part of the table
    kiv::calc_lut_full(lut, lut_full);
}

void keying_engine::load_lut(const QString& path)
{
    // The photo panel's LUT path field holds the current look's path; without
    // the panel, lut_file keeps it.
    take_inputs();
    if (inputs_.look_path_field)
        lut_file.path = inputs_.look_path;
    QString error;
    const kiv::lut_load_result result = kiv::load_lut(path, lut_file, lut, lut_full, &error);
    if (result != kiv::lut_load_result::unchanged)
        ++look_builds; // a failed load may have written part of the table
    if (result == kiv::lut_load_result::loaded)
        emit look_loaded(lut_file.path);
    else if (result == kiv::lut_load_result::failed)
        emit look_refused(error);
}

void keying_engine::update_icc_lut()
{
    // Sixteen million colours through the transform cost far more than a look
    // at the table: the photos of a shoot share their profiles, so the table of
    // the last photo stays while the transform is made from the same profiles
    // and nobody changed the table since.
    const std::uint64_t key = photo.get_icc_profile_transform_key();
    if (key != 0 && key == icc_lut_transform_key && icc_lut.size >= static_cast<std::int64_t>(kiv::lut_full_count) &&
        icc_lut_table_digest() == icc_lut_digest)
        return;
    ++icc_lut_builds; // before: a build that throws may have written part of the table
    kiv::update_icc_lut(icc_lut, photo.get_icc_profile_transform());
    icc_lut_transform_key = key;
    icc_lut_digest = key != 0 ? icc_lut_table_digest() : 0;
}

std::uint64_t keying_engine::icc_lut_table_digest() const
{
    if (icc_lut.size < static_cast<std::int64_t>(kiv::lut_full_count))
        return 0;
    return kiv::block_digest(icc_lut.data, kiv::lut_full_count * 4);
}

void keying_engine::neutral_icc_lut(image_argb& table)
{
    kiv::neutral_icc_lut(table);
}
