// The check of where a TIFF's strips lie, on two hostile files:
//  - two_strips_30000: a deflate TIFF of about 2 kB naming 30000 x 30000 RGB
//    pixels in two strips, the second starting inside the first's data (a
//    stream of a few bytes); the check alone and the file loaded through the
//    decoder child;
//  - moved_strip: what the rule for a strip moved by zeros at the end of a
//    directory written last reads, on a crafted buffer of 3 MB: 500,000
//    strips that all end where the moved one's place would put a strip of
//    its own, and a directory of 4096 entries.
// The counters give this program's peak memory so far and the largest
// child's; a memcpy of 3 MB is the floor.
#include "kiv/image/image_unified.h"
#include "kiv/io/format_coverage.h"
#include "kiv/io/format_coverage_detail.h"
#include "support/bench_support.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;

void le(QByteArray& out, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char(v >> (8 * i)));
}

QByteArray two_strips_30000()
{
    std::vector<unsigned char> zeros(64, 0), stream(128);
    uLongf n = uLongf(stream.size());
    compress2(stream.data(), &n, zeros.data(), uLong(zeros.size()), 9);
    QByteArray file("II*\0", 4);
    const std::uint32_t data_bytes = 2000;
    const std::uint32_t bits_at = 8 + data_bytes, offsets_at = bits_at + 6, counts_at = offsets_at + 8;
    const std::uint32_t directory = counts_at + 8;
    le(file, directory, 4);
    file += QByteArray(reinterpret_cast<const char*>(stream.data()), int(n));
    file += QByteArray(int(data_bytes - n), '\x55');
    for (int c = 0; c < 3; ++c)
        le(file, 8, 2);
    le(file, 8, 4); // the first strip at the data's start,
    le(file, 12, 4); // the second inside it
    le(file, data_bytes, 4);
    le(file, data_bytes - 4, 4);
    const std::uint32_t entries[][4] = {{256, 4, 1, 30000},     {257, 4, 1, 30000},      {258, 3, 3, bits_at},
                                        {259, 3, 1, 8},         {262, 3, 1, 2},          {273, 4, 2, offsets_at},
                                        {277, 3, 1, 3},         {278, 4, 1, 15000},      {279, 4, 2, counts_at},
                                        {284, 3, 1, 1}};
    le(file, std::size(entries), 2);
    for (const auto& e : entries) {
        le(file, e[0], 2);
        le(file, e[1], 2);
        le(file, e[2], 4);
        le(file, e[3], 4);
    }
    le(file, 0, 4);
    return file;
}

// The strips as the check is given them, and the file they lie in.
struct moved_strip_case {
    QByteArray file;
    std::vector<kiv::coverage::tiff_unit> units;
    std::uint64_t directory = 0;
};

moved_strip_case moved_strip()
{
    constexpr std::uint32_t strips = 500000, entries = 4096;
    // The last place's high bytes are zeros: it names 1000, inside the
    // other strips' data, and every strip ends where 1000 plus 8 x 65536
    // would put its own.
    const std::uint64_t moved = 1000, end = moved + 8 * 65536, room_end = end + (end - moved);
    moved_strip_case c;
    for (std::uint32_t s = 0; s + 1 < strips; ++s)
        c.units.push_back({8 + s, end - (8 + s), 1});
    c.units.push_back({moved, end - moved, 1});
    c.file = QByteArray("II*\0", 4);
    le(c.file, 0, 4);
    c.file += QByteArray(int(room_end + 4096 - 8), '\x11');
    // The entries' values, well past the room the moved strip would take.
    const std::uint64_t values_at = std::uint64_t(c.file.size()) - 2048;
    c.directory = std::uint64_t(c.file.size());
    const std::uint64_t places_at = c.directory + 2 + 12 * entries + 4;
    le(c.file, entries, 2);
    for (std::uint32_t e = 0; e + 1 < entries; ++e) {
        le(c.file, 40000 + e, 2);
        le(c.file, 1, 2);
        le(c.file, 8, 4);
        le(c.file, values_at + e % 256, 4);
    }
    le(c.file, 273, 2);
    le(c.file, 4, 2);
    le(c.file, strips, 4);
    le(c.file, places_at, 4);
    le(c.file, 0, 4);
    for (const kiv::coverage::tiff_unit& u : c.units)
        le(c.file, u.offset, 4);
    c.file.replace(0, 8, QByteArray("II*\0", 4) + QByteArray(4, '\0'));
    for (int i = 0; i < 4; ++i)
        c.file[4 + i] = char(c.directory >> (8 * i));
    return c;
}

double peak_megabytes(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_check_two_strips_30000(benchmark::State& state)
{
    const QByteArray file = two_strips_30000();
    std::string why;
    for (auto _ : state) {
        why.clear();
        benchmark::DoNotOptimize(kiv::format_data_covers_picture(
            FIF_TIFF, reinterpret_cast<const unsigned char*>(file.constData()), std::size_t(file.size()), why));
    }
    if (why.empty())
        state.SkipWithError("taken");
    state.SetBytesProcessed(state.iterations() * file.size());
    state.counters["file_bytes"] = double(file.size());
    state.counters["peak_MB"] = peak_megabytes(RUSAGE_SELF);
}
BENCHMARK(BM_check_two_strips_30000)->Unit(benchmark::kMillisecond);

void BM_child_load_two_strips_30000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two_strips.tif"));
    const QByteArray bytes = two_strips_30000();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            state.SkipWithError("the file was not written");
            return;
        }
    }
    for (auto _ : state) {
        freeimage img;
        img.load(path, {});
        if (img)
            state.SkipWithError("loaded");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["largest_child_MB"] = peak_megabytes(RUSAGE_CHILDREN);
}
BENCHMARK(BM_child_load_two_strips_30000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_moved_strip_rule(benchmark::State& state)
{
    const moved_strip_case c = moved_strip();
    const auto* p = reinterpret_cast<const unsigned char*>(c.file.constData());
    const std::size_t size = std::size_t(c.file.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(kiv::coverage::tiff_units_apart(p, size, c.directory, c.units, 1));
    state.SetBytesProcessed(state.iterations() * c.file.size());
    state.counters["file_MB"] = double(c.file.size()) / 1e6;
}
BENCHMARK(BM_moved_strip_rule)->Unit(benchmark::kMillisecond);

BENCHMARK(bench_support::memcpy_floor_of_argument)->Name("BM_memcpy/3MB")->Arg(3000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench_support::run_benchmarks_without_chatter([] {});
    return 0;
}
