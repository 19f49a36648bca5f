/*
 * Checks the memory figures of the running machine for plausibility, and the parser for
 * /proc-style fields against a file with known content. The live figures vary, so they are only
 * compared with zero and with each other.
 */
#include "kiv/base/system_memory.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SystemMemory, SnapshotOfThisMachine)
{
    const kiv::system_memory memory;
    EXPECT_GT(memory.physical, 0u);
    EXPECT_GT(memory.available, 0u);
    EXPECT_LE(memory.available, memory.physical);
    EXPECT_GT(memory.process_resident, 0u);
    EXPECT_LT(memory.process_resident, memory.physical);
}

TEST(SystemMemory, ProcFieldParsing)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The inner scope closes the file, so its text is written out before the parser opens it.
    const QString path = tmp.path() + "/meminfo";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("MemTotal:       16318412 kB\n"
                "MemFree:          123456 kB\n"
                "MemAvailableX:         1 kB\n"
                "MemAvailable:    8000000 kB\n"
                "HugePages_Total:       7\n"
                "Broken:              abc kB\n"
                "Odd:                  12 MB\n"
                "Huge:    99999999999999999999 kB\n");
    }
    struct cas {
        const char* key;
        uint64_t expected;
    };
    // A kB value is multiplied by 1024. Malformed numbers, other units and values beyond 64 bits
    // give 0.
    const cas cases[] = {
        {"MemTotal", 16318412ull * 1024},
        {"MemAvailable", 8000000ull * 1024}, // not the line whose name only begins alike
        {"HugePages_Total", 7},              // no unit: a plain count
        {"Broken", 0},
        {"Odd", 0},
        {"Huge", 0},
        {"Missing", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(kiv::detail::proc_field_bytes(path.toStdString(), c.key), c.expected);
    }
    // A missing file gives 0 like a missing field, so callers cannot tell either from a true zero.
    EXPECT_EQ(kiv::detail::proc_field_bytes((tmp.path() + "/none").toStdString(), "MemTotal"), 0u);
}

} // namespace
