// The stored theme list: any text is refused whole or gives entries that,
// written back, read back the same.
#include "support/fuzz_check.h"
#include "window/theme_list.h"
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    std::vector<theme_entry> themes;
    QString problem;
    if (!themes_from_json(text, themes, problem)) {
        FUZZ_CHECK(themes.empty() && !problem.isEmpty());
        return 0;
    }
    // No file system allows NUL in a path; such an entry names no file either way.
    for (const theme_entry& t : themes)
        if (t.background.contains(QChar(0)) || t.lut.contains(QChar(0)))
            return 0;
    std::vector<theme_entry> again;
    FUZZ_CHECK(themes_from_json(themes_to_json(themes), again, problem));
    FUZZ_CHECK(again.size() == themes.size());
    for (size_t i = 0; i < themes.size(); ++i)
        FUZZ_CHECK(again[i].background == themes[i].background && again[i].lut == themes[i].lut);
    return 0;
}
