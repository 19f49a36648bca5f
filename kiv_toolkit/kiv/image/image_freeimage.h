#pragma once
// An image held as a FreeImage bitmap, with its own ICC profile and a forward
// and a reverse Little CMS transform built from it. Row 0 is the top row of
// the picture: scan line y is picture row y (bitmaps are flipped at load and
// back around a save).
#include "kiv/image/icc_transform_cache.h"
#include "kiv/image/pixel.h"
#include <QByteArray>
#include <QString>
#include <vector>
#include <cstdint>
#include <string>

struct FIBITMAP;
struct FIICCPROFILE;

namespace kiv {

template <class Impl>
class image_unified;
class image_crossbreed;

// The writer of a save: fpng (our fast PNG encoder) for 4-byte images; every
// other value means FreeImage.
enum class save_libraries { freeimage = 1, fpng = 2 };

namespace detail {
// Set by the FreeImage message handler when a decoder reports that the file
// ended before its picture did; the loader clears and reads it around a load
// on the same thread.
extern thread_local bool freeimage_input_cut_short;
// While set, the FreeImage messages of this thread are added to it, one line
// each, as they would be written, instead of being written: a save holds what
// its libraries say about a failed write, which its caller tells in words of
// its own.
extern thread_local std::string* freeimage_messages_held;
} // namespace detail

class image_freeimage {
public:
    // Profile into which pixels of an image whose profile is not based on D50
    // are converted at load: 0 sRGB, 1 Adobe RGB (1998).
    static int non_d50_profile_fallback;
    static bool ignore_non_d50_profile;

    // One-time FreeImage and Little CMS set-up; every constructor but copy and
    // move calls it.
    static void init();

    image_freeimage();
    // 32-bit bitmap (masks red 0xff0000, green 0xff00, blue 0xff), all bytes 0.
    image_freeimage(int width, int height, bool);
    // 8-bit bitmap, every pixel the value.
    image_freeimage(int width, int height, pixel_w value);
    image_freeimage(int width, int height, pixel<1, unsigned char> value);
    // 32-bit bitmap, every pixel the word.
    image_freeimage(int width, int height, pixel_argb value);
    // Loading constructors (see load()); defined with the loader.
    image_freeimage(const QString& path, bool, const exif_tag_map& tags);
    explicit image_freeimage(const std::string& path); // UTF-8
    explicit image_freeimage(const char* path);        // Latin-1

    image_freeimage(const image_freeimage& other);
    image_freeimage(image_freeimage&& other) noexcept;
    image_freeimage& operator=(const image_freeimage& other) &;
    image_freeimage& operator=(image_freeimage&& other) & noexcept;
    ~image_freeimage();

    // Replaces the image by a 32-bit bitmap of that size whose pixels are not
    // initialised, for a caller that writes every one; false (and no bitmap)
    // when it cannot be made.
    bool reset_32_uninitialised(int width, int height);

    // Replaces the image by a file's or a byte array's contents; the outcome
    // shows in operator bool.
    void load(const QString& path, const exif_tag_map& tags);
    void loadFromData(const QByteArray& bytes, const exif_tag_map& tags);

    // Writes the image to a file, format from the file name; see
    // image_freeimage_save.cpp for the writers and the quality rules. The image
    // is unchanged afterwards, whatever the outcome.
    bool save(const QString& path, int quality, save_libraries library) const;
    // The same; the format name and the two ints are not used.
    bool save(const QString& path, const std::string&, int quality, save_libraries library, int, int) const
    {
        return save(path, quality, library);
    }
    // FreeImage save flags of a format for a quality, and the fast PNG
    // encoder's flags for a quality.
    static int save_flags(int format, int quality);
    static unsigned fpng_save_flags(int quality);
    // Whether the fast PNG encoder takes the image: 4 bytes a pixel, not empty.
    bool fpng_encodable() const;
    // The fast PNG encoder's file of a 4-byte image in memory (a malloc block
    // the caller frees with std::free), and the heads (the chunks before the
    // image data) such a file may begin with. False / empty otherwise.
    bool encode_fpng(int quality, unsigned char** png, size_t* size) const;
    std::vector<std::vector<unsigned char>> fpng_heads(int quality) const;

    // Copies only the ICC block of the other image (profile and transforms rebuilt).
    void copy_impl_details(const image_freeimage& other);

    int width() const;
    int height() const;
    int bytes_per_pixel() const; // whole bytes: bits per pixel / 8
    int bits_per_pixel() const;
    unsigned char* data_row(int y) const;
    unsigned char* data() const;
    unsigned char* data_ptr() const;
    int bytes_per_line() const; // FreeImage pitch, a multiple of 4
    int number_of_bitplanes() const;
    std::int64_t size() const; // width * height * bytes per pixel
    FIBITMAP* get_bitmap() const { return bitmap_; }

    // Names the pixels: a number no other image state of the process had,
    // renewed whenever the image takes another bitmap or changes its pixels
    // itself (copies, loads, conversions, transforms); a move carries it
    // along. Pixels written through data() or get() keep it. Lets a consumer
    // tell that what it made from the image is still current.
    std::uint64_t serial() const { return serial_; }

    // The 32-bit pixel at (x, y), coordinates limited to the image.
    pixel_argb& get(int x, int y);
    const pixel_argb& get(int x, int y) const;
    // The address of the 8-bit pixel at (x, y), coordinates limited to the image.
    pixel_w* get_w8(int x, int y) const;

    // A bitmap of at least 8 bits per pixel is held.
    explicit operator bool() const;

    void set_bytes_per_pixel(int n);
    void convert_to_8_bits();
    void convert_to_32_bits();
    void convert_to_64_bits();

    image_access_argb32 to_image_access_argb32() const;
    image_access_w8 to_image_access_w8() const;
    image_unified<image_crossbreed> to_crossbreed() const;

    // ICC profile and transforms.
    void create_transform(void* from_profile, void* to_profile, unsigned flags);
    void create_transform(void* to_profile);
    void create_dummy_transform();
    void* get_icc_profile_transform() const { return transform_; }
    // A digest of what the forward transform was made from (both profiles,
    // the pixel layout, the flags): two transforms with the same digest
    // convert every colour alike. 0 while there is none.
    std::uint64_t get_icc_profile_transform_key() const { return transform_key_; }
    void* get_icc_profile_transform_reverse() const { return transform_reverse_; }
    void* get_profile() const { return profile_; }
    void destroy_transforms();
    FIICCPROFILE* get_icc_profile() const;
    void set_icc_profile(FIICCPROFILE* block);
    void set_icc_profile(void* profile);
    bool profile_is_d50() const;
    // Whether a Little CMS profile describes colours of this bitmap's model
    // (RGB for every depth the transforms handle).
    bool profile_fits_pixels(void* profile) const;
    // Runs a transform over the whole bitmap in place. Refuses (false, pixels
    // untouched) a null transform and a depth other than 4 or 8 bytes per pixel.
    bool transform_in_place(void* transform);

protected:
    // The loader behind load() and loadFromData(); path is only for messages
    // and the format from the file name (empty for data).
    void load_bytes(const QByteArray& bytes, const QString& path, const exif_tag_map& tags);
    // The rest of a load once a decoder gave the bitmap (top_row_first: scan
    // line 0 is the picture's top row, else its bottom row).
    void take_decoded(FIBITMAP* decoded, bool top_row_first, const QString& path, const exif_tag_map& tags);
    // Unloads the bitmap, closes the profile, deletes both transforms.
    void release() noexcept;
    // Takes a new bitmap, unloading the old one (null keeps the old one: a
    // failed FreeImage conversion loses nothing).
    void replace_bitmap(FIBITMAP* replacement);
    void close_profile() noexcept;

    // A fresh serial().
    static std::uint64_t next_serial();

    FIBITMAP* bitmap_ = nullptr;
    std::uint64_t serial_ = next_serial();
    // The pair in use, shared with the other images of the same profiles;
    // transform_ and transform_reverse_ are its two transforms.
    std::shared_ptr<const icc_transform_pair> transforms_;
    void* transform_ = nullptr;
    void* transform_reverse_ = nullptr;
    void* profile_ = nullptr;
    std::uint64_t transform_key_ = 0;
};

} // namespace kiv
