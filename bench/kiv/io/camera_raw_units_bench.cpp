// The walk of a camera file's directories on a hostile file: a small DNG
// whose 63 directories hold 512 colour matrices each, every one naming the
// same table of fractions that fills the rest of a file of 1, 4 or 9 MB. The walk alone, and the
// file loaded through the decoder child (LibRaw reads the same directories),
// with a memcpy of the file's bytes as the floor. The counters give the
// fractions the walk read and the largest child's peak memory so far.
#include "kiv/image/image_unified.h"
#include "kiv/io/camera_raw_units.h"
#include "support/bench_support.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <cstdint>
#include <map>
#include <vector>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;

void le(QByteArray& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char(v >> (8 * i)));
}

// The first directory a small DNG's (64 x 64 pixels of a colour filter,
// 16 bits, one strip) followed by colour matrices, so that LibRaw takes the
// file for a camera's and reads every directory; the other 62 directories
// colour matrices only.
QByteArray colour_matrices_over_one_table(std::int64_t megabytes)
{
    constexpr std::uint32_t directories = 63, entries = 512, side = 64;
    struct entry {
        std::uint32_t tag, type, count, value;
    };
    const std::uint32_t strings_at = 8 + directories * (2 + 12 * entries + 4);
    const std::uint32_t strip_at = strings_at + 32, table_at = strip_at + side * side * 2;
    const std::uint32_t fractions = std::uint32_t((megabytes * 1000000 - table_at) / 8);
    const std::vector<entry> picture = {
        {254, 4, 1, 0},           {256, 4, 1, side},        {257, 4, 1, side},        {258, 3, 1, 16},
        {259, 3, 1, 1},           {262, 3, 1, 32803},       {271, 2, 8, strings_at},  {272, 2, 6, strings_at + 8},
        {273, 4, 1, strip_at},    {277, 3, 1, 1},           {278, 4, 1, side},        {279, 4, 1, side * side * 2},
        {284, 3, 1, 1},           {33421, 3, 2, 0x00020002}, {33422, 1, 4, 0x02010100}, {50706, 1, 4, 0x00000401},
        {50708, 2, 14, strings_at + 14}};
    QByteArray file("II*\0", 4);
    le(file, 8, 4);
    for (std::uint32_t d = 0; d < directories; ++d) {
        le(file, entries, 2);
        for (std::uint32_t e = 0; e < entries; ++e) {
            const entry matrix{50721, 10, fractions, table_at};
            const entry& one = d == 0 && e < picture.size() ? picture[e] : matrix;
            le(file, one.tag, 2);
            le(file, one.type, 2);
            le(file, one.count, 4);
            le(file, one.value, 4);
        }
        le(file, d + 1 < directories ? std::uint32_t(file.size()) + 4 : 0, 4);
    }
    file += QByteArray("Norvath\0Bench\0Norvath Bench\0\0\0\0", 32);
    for (std::uint32_t i = 0; i < side * side; ++i)
        le(file, 1000 + (i * 37) % 3000, 2);
    for (std::uint32_t i = 0; i < fractions; ++i) {
        le(file, i % 7 + 1, 4);
        le(file, 10, 4);
    }
    return file;
}

const QByteArray& hostile(std::int64_t megabytes)
{
    static std::map<std::int64_t, QByteArray> made;
    QByteArray& file = made[megabytes];
    if (file.isEmpty())
        file = colour_matrices_over_one_table(megabytes);
    return file;
}

double largest_child_megabytes()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_walk(benchmark::State& state)
{
    const QByteArray& file = hostile(state.range(0));
    const auto* data = reinterpret_cast<const unsigned char*>(file.constData());
    kiv::camera_raw_units found;
    for (auto _ : state) {
        found = kiv::read_camera_raw_units(data, std::size_t(file.size()));
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * file.size());
    state.counters["fractions_read"] = double(found.fractions_read);
}
BENCHMARK(BM_walk)->Name("BM_walk/colour_matrices_MB")->Arg(1)->Arg(4)->Arg(9)->Unit(benchmark::kMillisecond);

void BM_child_load(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.dng"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(hostile(state.range(0))) != hostile(state.range(0)).size()) {
            state.SkipWithError("the file was not written");
            return;
        }
    }
    for (auto _ : state) {
        freeimage img;
        img.load(path, {});
        benchmark::DoNotOptimize(img.width());
    }
    state.SetBytesProcessed(state.iterations() * hostile(state.range(0)).size());
    state.counters["largest_child_MB"] = largest_child_megabytes();
}
BENCHMARK(BM_child_load)
    ->Name("BM_child_load/colour_matrices_MB")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK(bench_support::memcpy_floor_of_argument)->Name("BM_memcpy/1MB")->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench_support::run_benchmarks_without_chatter([] {});
    return 0;
}
