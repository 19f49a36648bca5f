#include "kiv/io/decoder_messages.h"
#include "kiv/io/picture_limits.h"
#include "kiv/base/load_reasons.h"
#include <tiffio.h>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <set>
#include <string>

namespace kiv {

namespace {

std::atomic<bool> muted{false};

// What a library says when a file's header (a TIFF's directory) cannot be
// read: it ends inside it, or holds values no picture has.
enum class header_problem { none, damaged, cut_short };

struct reports {
    std::mutex mutex;
    std::set<std::string> written;
    data_problem problem = data_problem::none;
    std::string first;
    header_problem header = header_problem::none;
    std::string first_error; // whatever it said, for a refusal no sign above explains
    bool tag_past_end = false; // the data of a tag lies past the file's end
};

reports& noted()
{
    static reports r;
    return r;
}

bool says_any(const std::string& text, std::initializer_list<const char*> signs)
{
    for (const char* sign : signs)
        if (text.find(sign) != std::string::npos)
            return true;
    return false;
}

// What a library's text says about the picture's data. FreeImage's TIFF
// reader goes on past a strip libtiff cannot decode and says only that the
// picture "may be incomplete"; libtiff's own message before it says why.
data_problem problem_in(const std::string& text)
{
    if (says_any(text, {"Premature end", "Read error", "Cannot read", "Not enough data", "unexpected end",
                        "Unexpected end", "not terminated with EOI code", "inconsistent with stream length",
                        "Stream too short"}))
        return data_problem::missing;
    if (says_any(text, {"not implemented", "not configured", "not supported", "Sorry, can not handle",
                        "Cannot handle different values per sample", "Unable to handle this format"}))
        return data_problem::undecodable;
    if (says_any(text, {"Image may be incomplete", "Decoding error", "Using code not yet in table", "Corrupted",
                        "Bogus", "ZLib error", "Not a JPEG file", "Decode: "}))
        return data_problem::damaged;
    return data_problem::none;
}

// Ranks problems: the more telling one is kept when several are reported.
int rank(data_problem p)
{
    switch (p) {
    case data_problem::missing: return 3;
    case data_problem::undecodable: return 2;
    case data_problem::damaged: return 1;
    case data_problem::none: break;
    }
    return 0;
}

header_problem header_problem_in(const std::string& text)
{
    if (says_any(text, {"Can not read TIFF directory", "Failed to read directory", "Cannot read TIFF header",
                        "IO error during reading of"}))
        return header_problem::cut_short;
    if (says_any(text, {"Bad value", "Incorrect count", "incorrect count", "Incorrect value", "Incompatible type", "Sanity check",
                        "TIFF directory is missing required", "Missing required", "Not a TIFF", "Cannot handle zero",
                        "Zero tiles"}))
        return header_problem::damaged;
    return header_problem::none;
}

void note(const std::string& text, data_problem p)
{
    const header_problem h = header_problem_in(text);
    if (p == data_problem::none && h == header_problem::none)
        return;
    reports& r = noted();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (int(h) > int(r.header))
        r.header = h;
    if (p == data_problem::none)
        return;
    if (rank(p) > rank(r.problem))
        r.problem = p;
    if (r.first.empty())
        r.first = text;
}

void note(const std::string& text)
{
    note(text, problem_in(text));
}

void freeimage_message(FREE_IMAGE_FORMAT fif, const char* message)
{
    decoder_error(fif, message);
}

std::string formatted(const char* module, const char* format, va_list arguments)
{
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format ? format : "", arguments);
    std::string text = module && *module ? std::string(module) + ": " + buffer : std::string(buffer);
    return text;
}

void tiff_error(const char* module, const char* format, va_list arguments)
{
    // FreeImage's tag reader looks up every tag it knows; libtiff calls a
    // lookup of one it does not know an internal error. Not about the file.
    if (module && std::strcmp(module, "TIFFFieldWithTag") == 0)
        return;
    decoder_error(FIF_TIFF, formatted(module, format, arguments).c_str());
}

void tiff_warning(const char* module, const char* format, va_list arguments)
{
    // Unknown private tags, odd field types: the picture decodes all the
    // same, unless the warning says that data is missing.
    const std::string text = formatted(module, format, arguments);
    if (problem_in(text) == data_problem::missing)
        note(text);
    // A tag the picture needs (the cut-down directory holds no others)
    // whose data lies past the file's end is dropped: the picture would be
    // read without its colour map or the like.
    else if (says_any(text, {"IO error during reading of"})) {
        note(text, data_problem::missing);
        reports& r = noted();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.tag_past_end = true;
    }
}

} // namespace

void route_decoder_messages()
{
    static std::once_flag once;
    std::call_once(once, [] {
        FreeImage_SetOutputMessage(freeimage_message);
        TIFFSetErrorHandler(tiff_error);
        TIFFSetWarningHandler(tiff_warning);
    });
}

void decoder_error(FREE_IMAGE_FORMAT fif, const char* message)
{
    const std::string text = message ? message : "";
    note(text);
    if (!text.empty()) {
        reports& r = noted();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.first_error.empty())
            r.first_error = text;
    }
    if (muted)
        return;
    // A damaged strip met again and again is the same error.
    {
        reports& r = noted();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (!r.written.insert(std::to_string(int(fif)) + text).second)
            return;
    }
    const char* format = fif != FIF_UNKNOWN ? FreeImage_GetFormatFromFIF(fif) : nullptr;
    std::cerr << "FreeImage Error (fif=" << int(fif) << ", format=" << (format ? format : "Unknown")
              << " Format): '" << text << "'" << std::endl;
}

data_problem decoder_reported_problem(FREE_IMAGE_FORMAT fif)
{
    reports& r = noted();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (fif == FIF_TIFF && r.problem == data_problem::missing && !r.tag_past_end)
        return data_problem::damaged;
    return r.problem;
}

std::string first_error_message()
{
    reports& r = noted();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.first_error;
}

std::string first_problem_message()
{
    reports& r = noted();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.first;
}

void reset_decoder_reports()
{
    reports& r = noted();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.problem = data_problem::none;
    r.first.clear();
    r.header = header_problem::none;
    r.first_error.clear();
    r.tag_past_end = false;
}

const char* refusal_for(data_problem problem)
{
    switch (problem) {
    case data_problem::missing: return load_reason_sentence(load_reason::picture_cut_short);
    case data_problem::undecodable: return load_reason_sentence(load_reason::undecodable);
    case data_problem::damaged: return load_reason_sentence(load_reason::data_damaged);
    case data_problem::none: break;
    }
    return "";
}

std::string why_no_picture(FREE_IMAGE_FORMAT fif)
{
    const data_problem problem = decoder_reported_problem(fif);
    header_problem header;
    std::string said;
    {
        reports& r = noted();
        std::lock_guard<std::mutex> lock(r.mutex);
        header = r.header;
        said = r.first_error;
    }
    if (problem != data_problem::none)
        return refusal_for(problem);
    if (header == header_problem::cut_short)
        return load_reason_text(load_reason::header_cut_short);
    if (header == header_problem::damaged)
        return load_reason_text(load_reason::header_damaged);
    // What a reader says when it gives up without a picture, where the signs
    // above (which also judge pictures it did give) do not tell.
    if (says_any(said, {"Unsupported", "Unable to handle", "No 16 bit support", "Invalid file format",
                        "Error encountered while decoding"}))
        return load_reason_text(load_reason::undecodable);
    // Any other message is still the true reason, in the library's words.
    if (!said.empty())
        return load_reason_text(load_reason::library_refused, {said});
    return load_reason_text(load_reason::no_reason);
}

void mute_decoder_messages(bool mute)
{
    muted = mute;
}

decoder_messages_muted::decoder_messages_muted(bool mute) : was_(mute ? muted.exchange(true) : muted.load()) {}

decoder_messages_muted::~decoder_messages_muted()
{
    muted = was_;
}

} // namespace kiv
