/*
 * Turns a load_reason into its English sentence and fills the numbered places with the caller's
 * words. The enum value is the index into one constant table, so table and enum must be changed
 * together and in the same order. load_reason_sentence does the checked lookup, and
 * load_reason_text builds on it, copying the sentence while it replaces the places. Nothing is
 * translated here: QT_TRANSLATE_NOOP only marks each literal for Qt's translation tools and leaves
 * the text as it is.
 */
#include "kiv/base/load_reasons.h"
#include <QtGlobal>
#include <cstddef>

namespace kiv {

namespace {

// In the order of load_reason; the context is the one their translations are in.
const char* const sentences[] = {
    QT_TRANSLATE_NOOP("kiv::load_refusal", "The file ends before its picture does."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "The file ends before its header does."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its header is damaged."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its header gives no picture size."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its header promises %1 x %2 pixels, more than any photo has."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its picture needs %1 MB, more than the %2 MB of memory available."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its tiles of %1 x %2 pixels are far larger than its picture of %3 x %4."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its picture data is stored in a way this program cannot decode."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its picture data is damaged."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "A strip of its picture has no data in the file."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "A tile of its picture has no data in the file."),
    QT_TRANSLATE_NOOP("kiv::load_refusal",
                      "A strip or tile of its picture decodes to more data than it holds, and a picture stored this way cannot be read whole."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its colour profile of %1 MB is larger than this program takes."),
    QT_TRANSLATE_NOOP("kiv::load_refusal",
                      "Its tags hold %1 MB of data, more than this program takes for a picture of %2 x %3 pixels."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its decoder gave no picture and no reason."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its decoding took more than %1 seconds of processor time."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its decoder did not finish within %1 seconds."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its decoder crashed or ran out of memory."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its decoder failed."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its decoder could not be started."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its decoder described a picture this program cannot take."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "The decoder program moravel-decoder was not found."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its pixels do not fit in memory."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "There is not enough memory to decode it."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "The pixels could not be stored (out of memory?)"),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its pixels could not be converted (out of memory?)"),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Unsupported bits per pixel %1"),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "The PNG decoder could not start."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "The JPEG decoder could not start."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Camera RAW decoding failed: %1"),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "It is a folder, not a file."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "It is not a regular file (a device or a pipe)."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "It holds %1 MB, more than the %2 MB this kind of file may have."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "It became shorter while it was read."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "It cannot be found (%1)."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "It cannot be examined (%1)."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "It cannot be opened (%1)."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "It cannot be read (%1)."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "The resource cannot be read."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "No file was named."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its samples are signed numbers, which this program does not read."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its samples are complex numbers, which this program does not read."),
    QT_TRANSLATE_NOOP("kiv::load_refusal",
                      "Its samples are %1-bit floating-point numbers, which this program does not read."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "Its decoder could not read it: %1"),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "This program cannot read %1 files."),
    QT_TRANSLATE_NOOP("kiv::load_refusal",
                      "Its colour components are stored at different sizes or depths, which this program does not read."),
    QT_TRANSLATE_NOOP("kiv::load_refusal", "It has %1 colour components, which this program does not read."),
    QT_TRANSLATE_NOOP("kiv::load_refusal",
                      "Its channels (%1) hold neither grey nor red, green and blue, which is what this program reads."),
};

// This catches a sentence that was added or dropped, but not two that changed places: such a table
// still compiles and gives the wrong reason. A new reason goes before count in the enum, with its
// sentence at the same position in the table.
static_assert(sizeof sentences / sizeof sentences[0] == std::size_t(load_reason::count),
              "a sentence for every reason");

} // namespace

// A value outside the enum's reasons, count included, gets a literal instead of a read past the
// table. A negative value is caught by the same test, because the cast to size_t makes it huge.
// The result is never null, which load_reason_text needs to build a std::string from it.
const char* load_reason_sentence(load_reason reason)
{
    const auto i = std::size_t(reason);
    return i < std::size_t(load_reason::count) ? sentences[i] : "";
}

// Goes through the sentence once and appends to a separate text, so a "%1" inside an inserted
// word, such as a file name, is not replaced in turn. For file_too_large with the words "300" and
// "200" the result begins "It holds 300 MB, more than the 200 MB". Surplus words are ignored, and
// a place without a word stays visible as "%2".
std::string load_reason_text(load_reason reason, std::initializer_list<std::string> words)
{
    const std::string sentence = load_reason_sentence(reason);
    std::string text;
    for (std::size_t i = 0; i < sentence.size(); ++i) {
        const char c = sentence[i];
        const char next = i + 1 < sentence.size() ? sentence[i + 1] : '\0';
        // '1' gives index 0. For a character below '1' the subtraction wraps to a huge number, but
        // the range test on next refuses it anyway. Only one digit is read, so "%10" would be the
        // first word followed by a 0.
        const auto place = std::size_t(next - '1');
        if (c == '%' && next >= '1' && next <= '9' && place < words.size()) {
            text += *(words.begin() + place);
            // Steps onto the digit; the loop's own increment then passes it.
            ++i;
        } else {
            text += c;
        }
    }
    return text;
}

} // namespace kiv
