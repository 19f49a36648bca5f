/*
 * Turns the loaded background into the picture blended under the subject and holds at most one
 * result in a process-wide store. A request is reduced to a key: a match returns the stored
 * picture, otherwise the old one is dropped, a new one is built outside the lock and stored if
 * memory allows. Callers share ownership, so a picture they hold outlives its removal from the
 * store.
 */
#include "engine/background_prepared.h"
#include "kiv/image/icc.h"
#include "kiv/ops/mask/blur_box.h"
#include "kiv/parallel/image_threaded_process.h"
#include <FreeImage.h>
#include <QByteArray>
#include <lcms2.h>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Copies the profile bytes, so the key holds no pointer into the picture. A missing and an empty
// profile both give an empty array and compare equal.
QByteArray icc_block_of(const image_photo& img)
{
    const FIICCPROFILE* block = img.get_icc_profile();
    if (!block || !block->data || block->size <= 0)
        return QByteArray();
    return QByteArray(static_cast<const char*>(block->data), static_cast<int>(block->size));
}

struct key {
    int width = 0, height = 0, bits = 0;
    std::uint64_t serial = 0;
    QByteArray icc, working_profile;
    bool working = false;
    int blur = 0;
    bool operator==(const key& o) const
    {
        return width == o.width && height == o.height && bits == o.bits && serial == o.serial && icc == o.icc &&
               working_profile == o.working_profile && working == o.working && blur == o.blur;
    }
};

struct kept {
    std::mutex mutex;
    key made_for;
    std::shared_ptr<const image_photo> picture;
    std::uint64_t builds = 0;
};

kept& store()
{
    static kept* k = new kept; // never destroyed: a composition may run during exit
    return *k;
}

// Keeps a picture only while memory is plentiful (a quarter of it free and
// four times the picture).
bool room_for(std::uint64_t bytes, const kiv::system_memory& memory)
{
    // Dividing the available memory, instead of multiplying bytes, cannot overflow. A 6000 x 4000
    // picture takes 96 MB, so 384 MB must be available besides the quarter of physical memory; a
    // reading of 0 physical refuses.
    return memory.physical > 0 && memory.available >= memory.physical / 4 && memory.available / 4 >= bytes;
}

std::shared_ptr<image_photo> make(const image_photo& loaded, const image_photo* working_photo, int blur)
{
    auto background = std::make_shared<image_photo>();
    if (loaded.bytes_per_pixel() == 4 && loaded.bytes_per_line() == loaded.width() * 4) {
        // A 32-bit picture is copied in bands on the workers.
        const int w = loaded.width(), h = loaded.height();
        if (!background->reset_32_uninitialised(w, h))
            throw std::bad_alloc();
        // The bands copy pixels only, so the profile is set here; the conversion below depends on
        // it.
        background->set_icc_profile(loaded.get_icc_profile());
        kiv::image_threaded_process(QRect(0, 0, w, h), [&](QRect band) {
            for (int y = band.top(); y <= band.bottom(); ++y)
                std::memcpy(background->data_row(y), loaded.data_row(y), static_cast<std::size_t>(w) * 4);
        });
    } else {
        *background = loaded;
        background->convert_to_32_bits();
    }
    // Without a profile on both sides the colours stay as loaded.
    if (working_photo && working_photo->get_profile() && background->get_profile()) {
        background->create_transform(working_photo->get_profile());
        background->apply_icc_profile(background->get_icc_profile_transform());
    }
    for (int i = 0; i < 5; ++i)
        background->blur_box(blur, true, true);
    return background;
}

} // namespace

std::shared_ptr<const image_photo> prepared_background(const image_photo& loaded, const image_photo* working_photo,
                                                       int blur, const background_memory_probe& memory)
{
    key k;
    k.width = loaded.width();
    k.height = loaded.height();
    k.bits = loaded.bits_per_pixel();
    k.serial = loaded.serial();
    k.icc = icc_block_of(loaded);
    k.working = working_photo && working_photo->get_profile();
    if (k.working)
        k.working_profile = kiv::profile_bytes(working_photo->get_profile());
    k.blur = blur;

    kept& s = store();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.picture && s.made_for == k)
            return s.picture;
        s.picture.reset(); // the old one goes before a new one is made
    }
    // Built without the lock, so two callers that miss together may both build; each gets its own
    // result, and a later store replaces an earlier one.
    std::shared_ptr<const image_photo> picture = make(loaded, working_photo, blur);
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.builds;
    const auto bytes = static_cast<std::uint64_t>(picture->width()) * static_cast<std::uint64_t>(picture->height()) * 4u;
    if (room_for(bytes, memory ? memory() : kiv::system_memory())) {
        s.made_for = k;
        s.picture = picture;
    }
    return picture;
}

void release_prepared_background()
{
    // Declared before the lock, so it is destroyed after the mutex is released and freeing a large
    // picture holds up no other caller.
    std::shared_ptr<const image_photo> old;
    kept& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    old.swap(s.picture);
}

std::uint64_t prepared_background_builds()
{
    kept& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.builds;
}
