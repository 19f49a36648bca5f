#pragma once
// The keying engine: owns the keying state (keying_members: the loaded and
// working photo, the key, brush, stain and polygon layers, the tables, the
// crop, the subject box) and runs the refresh over it. It reads the panels'
// values from one plain keying_inputs value and tells whoever shows its
// images through signals; it knows no widget.
#include "engine/compose.h"
#include "engine/keying_inputs.h"
#include "engine/keying_members.h"
#include "engine/update_images_parameters.h"
#include <QObject>
#include <functional>
#include <memory>

class keying_engine : public QObject, public keying_members {
    Q_OBJECT
public:
    explicit keying_engine(QObject* parent = nullptr);

    // The values the engine works with. Set them directly, or give a source
    // that the engine asks at the start of each operation (the window hands
    // in its panels' values so).
    keying_inputs& inputs() { return inputs_; }
    const keying_inputs& inputs() const { return inputs_; }
    std::function<keying_inputs()> input_source;
    // Whether the user is dragging over the main view now (stain verdicts
    // stay as they were meanwhile); empty: never.
    std::function<bool()> pointer_dragging;

    // The refresh: every change that alters what the views show ends here.
    // A null request is the default one (whole image, the preview as target).
    void update_images(std::unique_ptr<update_images_parameters> request = nullptr);
    // The default request record.
    std::unique_ptr<update_images_parameters> default_update_request();
    // Key mask from the photo's key colour through the tone curve and the crop.
    void update_mask(QRect area, kiv::image_access_argb32 photo, kiv::image_access_w8 mask_file,
                     kiv::image_access_w8 key_mask, bool);
    // Rasterises the polygon list into the polygon layer (region fills also into the key mask).
    void update_polygons();
    bool polygons_need_drawing() const;
    void merge_polygon_mask(QRect area, image_w8& layer, image_w8& mask);
    void merge_stain_mask(QRect area);
    // Places the crop rectangle at a fixed inset of the working photo.
    void mask_shrink();
    // The black, white and midrange points of the key mask's tone curve.
    tone_curve_points tone_curve() const;
    // Expands the colour look into its full table.
    void calc_lut_full();
    // Loads a ".cube", ".3dl" or ".kivlut" look unless it is the current,
    // unchanged file; a damaged file is reported (look_refused) and keeps the
    // look.
    void load_lut(const QString& path);
    // The ICC table from the photo's colour transform (the identity without one).
    void update_icc_lut();
    std::uint64_t icc_lut_table_digest() const;
    // The identity in the first 2^24 pixels of a table.
    static void neutral_icc_lut(image_argb& table);
    // Finds small holes in the subject and dust on the backdrop and writes
    // the verdicts into the stain layer; area limits where the searches start.
    // Returns true where it left the stain layer neutral (stain removal off):
    // merging it would change nothing.
    bool remove_stains(QRect area);
    // The same search in another mask than the key mask, its verdicts
    // combined over those the stain layer holds: `moved` receives the
    // smallest rectangle of those that changed (a stroke's refresh searches
    // the mask kept from the last whole refresh and renews the key mask
    // around what moved).
    bool remove_stains(QRect area, const image_w8& mask, QRect& moved);
    // Whether the stain and hole sizes ask for a search.
    bool stain_removal_on() const;
    // Whether the stain layer keeps its verdicts now (the user drags over the view).
    bool stains_held() const;
    // Measures the subject's tilt on the loaded photo into rotation_correction.
    void correct_rotation();
    // The "auto correct" box's action: measure (or drop) the correction, turn
    // the working images and refresh.
    void auto_correct_toggled(bool checked);
    // Turns the loaded photo and mask into the working ones by the rotation
    // dial's angle plus the correction.
    void rotate_working_photo();
    // Replaces the working photo; the next refresh makes the whole mask anew
    // and the next turn turns the loaded photo again.
    void set_working_photo(image_photo working);
    // Gives the working photo a transform to the profile (the views show it
    // through it); its pixels stay as they are.
    void transform_working_photo_to(void* profile);
    // Subject box and extreme points: fast (coarse, then exact 200 ms later)
    // or exact with the working images turned anew; force runs it at once.
    void border_shrink(bool fast, bool force);
    // The Save panel's box action: the whole photo, then measured anew.
    void reset_subject_box();
    // The output view's picture from the preview, on the view's background.
    void compose_output_view();
    // The composition of the output view and of saving (engine/compose.h).
    template <class T>
    compose_result save_with_background(T& output, QString& name, const image_qt& composite);
    template <class T>
    compose_result save_without_background(T& output, QString& name, const image_qt& composite);
    template <class T>
    T center_image(T& image, int dx, int dy) const;
    template <class T>
    T add_border(T& image);
    int border_size(QRect box) const;
    save_size_panel save_size_state() const;
    compose_state composition_state() const;
    // What a save writes: the exact subject box, a full-size refresh in the
    // composite mode, then the composition; the name gains the background's
    // part. A refused composition must not be written.
    compose_result compose_for_save(image_photo& output, QString& name);

signals:
    // A refresh starts (the output name and the photo's painted place follow).
    void refresh_begins();
    // A full refresh asks for the settings to be stored.
    void settings_due();
    // The output view's picture was composed anew.
    void output_view_composed();
    // The preview was refreshed (the strip thumbnail follows it); a refresh
    // into another target does not say so.
    void preview_refreshed();
    // The images the views show changed.
    void images_changed();
    // A picture the views show was made anew (the preview or the blurred
    // background): the external view's copy in its display's colours follows
    // into destination (handled at once, on this thread).
    void external_image_due(const image_qt& source, image_qt& destination);
    // A look file was read: its path is the look's path now.
    void look_loaded(const QString& path);
    // A look file could not be read; the look stays as it was.
    void look_refused(const QString& error);

private:
    // Takes the inputs from the source, when there is one.
    void take_inputs() const;
    // The stain search; with `moved`, combined over the layer's verdicts.
    bool search_stains(QRect area, const image_w8& mask, QRect* moved);
    // Mutable: const readers take the values of now too.
    mutable keying_inputs inputs_;
};
