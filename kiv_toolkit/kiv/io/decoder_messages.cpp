#include "kiv/io/decoder_messages.h"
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

std::atomic<bool> data_missing{false};
std::atomic<bool> muted{false};

struct written_texts {
    std::mutex mutex;
    std::set<std::string> texts;
};

written_texts& written()
{
    static written_texts w;
    return w;
}

bool says_data_missing(const std::string& text)
{
    static const char* const signs[] = {"Premature end", "Read error", "Cannot read", "Not enough data",
                                        "unexpected end", "Unexpected end"};
    for (const char* sign : signs)
        if (text.find(sign) != std::string::npos)
            return true;
    return false;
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
    // Unknown private tags, odd field types: the picture decodes all the same.
    if (says_data_missing(formatted(module, format, arguments)))
        data_missing = true;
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
    if (says_data_missing(text))
        data_missing = true;
    if (muted)
        return;
    // A damaged strip met again and again is the same error.
    {
        written_texts& w = written();
        std::lock_guard<std::mutex> lock(w.mutex);
        if (!w.texts.insert(std::to_string(int(fif)) + text).second)
            return;
    }
    const char* format = fif != FIF_UNKNOWN ? FreeImage_GetFormatFromFIF(fif) : nullptr;
    std::cerr << "FreeImage Error (fif=" << int(fif) << ", format=" << (format ? format : "Unknown")
              << " Format): '" << text << "'" << std::endl;
}

bool decoder_reported_missing_data()
{
    return data_missing;
}

void reset_decoder_reports()
{
    data_missing = false;
}

void mute_decoder_messages(bool mute)
{
    muted = mute;
}

} // namespace kiv
