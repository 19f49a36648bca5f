#pragma once
// The records of one refresh taken from the engine: what the pixel passes
// read, and what the key mask and the preview are made from.
#include "engine/keying_members.h"
#include "engine/pass_inputs.h"
#include "engine/refresh_stamp.h"

class keying_engine;
struct update_images_parameters;

// The record of one refresh: images from the request, tables and input
// values from the engine. Call on the GUI thread; it detaches the target.
pass_inputs gather_pass_inputs(keying_engine& engine, update_images_parameters& request);

// The engine's inputs of its key mask now, with the edge steps the refresh read.
mask_stamp make_mask_stamp(const keying_engine& engine, int shrink, int blur);

// The preview's inputs of a refresh in this view mode with this pass record.
picture_stamp make_picture_stamp(const keying_engine& engine, int view_mode, const pass_inputs& passes,
                                 const shadow_settings& shadow);
