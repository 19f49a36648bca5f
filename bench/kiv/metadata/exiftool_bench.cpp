// Latency of one tag read and one tag write through the running exiftool;
// the tags a save writes into a large PNG, by the tool's whole-file rewrite
// and through a stub (write_file_tags).
#include "kiv/metadata/exiftool.h"
#include "kiv/metadata/png_tag_splice.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>

namespace {

QString small_jpeg(const QTemporaryDir& dir)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(30, 180, 60));
    const QString path = dir.filePath(QStringLiteral("bench.jpg"));
    image.save(path, "JPEG");
    return path;
}

void BM_read_one_tag(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = small_jpeg(dir);
    kiv::exiftool::write_tags(path, {{QStringLiteral("Description"), QStringLiteral("bench")}});
    for (auto _ : state) {
        bool ok = false;
        auto tags = kiv::exiftool::read_specific_tags(path, {QStringLiteral("Description")}, &ok);
        if (!ok)
            state.SkipWithError("exiftool did not answer");
        benchmark::DoNotOptimize(tags);
    }
}
BENCHMARK(BM_read_one_tag)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_write_one_tag(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = small_jpeg(dir);
    int n = 0;
    for (auto _ : state) {
        if (!kiv::exiftool::write_tags(path, {{QStringLiteral("Description"), QString::number(n++)}}))
            state.SkipWithError("exiftool did not write");
    }
}
BENCHMARK(BM_write_one_tag)->Unit(benchmark::kMillisecond)->UseRealTime();

std::uint32_t crc32(const char* p, size_t n)
{
    std::uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= static_cast<unsigned char>(p[i]);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void put_chunk(QByteArray& png, const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    const std::uint32_t length = std::uint32_t(data.size()), crc = crc32(body.constData(), size_t(body.size()));
    const char head[4] = {char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
    const char tail[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    png += QByteArray(head, 4) + body + QByteArray(tail, 4);
}

// A PNG laid out as the fast writer lays out a 24 MP photo (header, profile,
// image data in 8 MB chunks); the tool copies the image data without
// decoding it, so its bytes are random.
QByteArray large_png(int megabytes)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const char ihdr[13] = {0, 0, 0x17, 0x70, 0, 0, 0x0f, (char)0xa0, 8, 6, 0, 0, 0};
    put_chunk(png, "IHDR", QByteArray(ihdr, 13));
    put_chunk(png, "iCCP", QByteArray("ICC profile\0\0", 13) + QByteArray(3000, 'p'));
    std::mt19937 rng(1);
    for (int left = megabytes << 20; left > 0; left -= 8 << 20) {
        QByteArray data(std::min(left, 8 << 20), Qt::Uninitialized);
        for (int i = 0; i + 4 <= data.size(); i += 4) {
            const std::uint32_t r = rng();
            std::memcpy(data.data() + i, &r, 4);
        }
        put_chunk(png, "IDAT", data);
    }
    put_chunk(png, "IEND", {});
    return png;
}

// Puts the untagged file in place again, outside the timed part.
void put_file(benchmark::State& state, const QString& path, const QByteArray& bytes)
{
    state.PauseTiming();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        state.SkipWithError("the picture could not be written");
    file.close();
    state.ResumeTiming();
}

// Argument: 0 the tool rewrites the 28 MB file whole, 1 through the stub.
void BM_tags_into_large_png(benchmark::State& state)
{
    static const QByteArray png = large_png(28);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    const kiv::exif_tag_map tags = {{QStringLiteral("Make"), QStringLiteral("Norvath")},
                                    {QStringLiteral("Orientation#"), QStringLiteral("1")},
                                    {QStringLiteral("ExifImageWidth"), QStringLiteral("6000")},
                                    {QStringLiteral("ExifImageHeight"), QStringLiteral("4000")},
                                    {QStringLiteral("Software"), QStringLiteral("Norvath - Moravel")}};
    for (auto _ : state) {
        put_file(state, path, png);
        const bool ok = state.range(0) == 0 ? kiv::exiftool::write_tags(path, tags) : kiv::write_file_tags(path, tags);
        if (!ok)
            state.SkipWithError("the tags were not written");
    }
    state.counters["file MB"] = QFileInfo(path).size() / 1e6;
}
BENCHMARK(BM_tags_into_large_png)->ArgName("stub")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same tags into a 6.75 MP JPEG of quality 100 (the tool rewrites it whole;
// no stub way for JPEG), for comparison with the PNG rows.
void BM_tags_into_large_jpeg(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    static const QByteArray jpeg = [&] {
        QImage image(3000, 2250, QImage::Format_RGB32);
        std::mt19937 rng(2);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = 0xff705040u + (rng() & 0x0f0f0fu);
        }
        image.save(path, "JPEG", 100);
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const kiv::exif_tag_map tags = {{QStringLiteral("Make"), QStringLiteral("Norvath")},
                                    {QStringLiteral("Orientation#"), QStringLiteral("1")},
                                    {QStringLiteral("ExifImageWidth"), QStringLiteral("3000")},
                                    {QStringLiteral("ExifImageHeight"), QStringLiteral("2250")}};
    for (auto _ : state) {
        put_file(state, path, jpeg);
        if (!kiv::write_file_tags(path, tags))
            state.SkipWithError("the tags were not written");
    }
    state.counters["file MB"] = QFileInfo(path).size() / 1e6;
}
BENCHMARK(BM_tags_into_large_jpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Norvath"));
    QCoreApplication::setApplicationName(QStringLiteral("Moravel"));
    // Start the tool once outside the timed loops.
    kiv::exiftool_worker_init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    kiv::exiftool::shutdown();
    return 0;
}
