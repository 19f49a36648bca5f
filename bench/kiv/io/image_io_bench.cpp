// Loading and saving a 24 MP photo through FreeImage, and PNG encoding in
// memory: our encoder (fast and slower mode) against FreeImage's PNG writer at
// its default level, with a memcpy of the same bytes as the floor.
#include "kiv/io/fpng.h"
#include "kiv/image/image_unified.h"
#include "kiv/simd/pixel_byte_order.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

namespace {

// Every fixture and byte count follows from these two sizes: 24,000,000 pixels, so 96 MB at 4
// bytes a pixel and 192 MB at 8.
constexpr int W = 6000;
constexpr int H = 4000;
constexpr std::int64_t pixels = std::int64_t(W) * H;

// Photo-like content: smooth shading with a little sensor noise.
unsigned char photo_value(int x, int y, int c, std::uint32_t& noise)
{
    // The generator's state wraps modulo 2^32 and is carried from call to call, so the same seed
    // and the same order of calls give the same picture.
    noise = noise * 1664525u + 1013904223u;
    const double v = 128.0 + 60.0 * std::sin(x * 0.0021 + c) * std::cos(y * 0.0017 - c) + 30.0 * std::sin((x + y) * 0.013);
    // Bits 24 to 26 of the state give 0 to 7, shifted to -3 to 4; the shading stays within 38 to
    // 218, so the sum lies within 35 to 222.
    const int n = static_cast<int>((noise >> 24) & 7) - 3;
    return static_cast<unsigned char>(std::min(255.0, std::max(0.0, v + n)));
}

// The directory is declared first, so it is destroyed last, after the images, and takes the files
// in it along.
struct fixtures {
    QTemporaryDir dir;
    kiv::image_unified<kiv::image_freeimage> photo32{W, H, true};
    kiv::image_unified<kiv::image_freeimage> photo64;
    std::vector<std::uint8_t> rgba; // the photo as packed R, G, B, A
    QString jpeg, tiff16;

    fixtures()
    {
        std::uint32_t noise = 12345;
        for (int y = 0; y < H; ++y) {
            // Only three of a pixel's four bytes are written; the fourth stays as the image's
            // constructor left it.
            unsigned char* row = photo32.data_row(y);
            for (int x = 0; x < W; ++x)
                for (int c = 0; c < 3; ++c)
                    row[x * 4 + c] = photo_value(x, y, c, noise);
        }
        // The conversion changes the image in place, so it is done on a copy and photo32 stays
        // 32-bit.
        photo64 = photo32;
        photo64.convert_to_64_bits();
        rgba.resize(size_t(pixels) * 4);
        // The encoder's input has no gaps between rows: row y starts at y * 24000, whatever the
        // spacing of the image's own rows.
        for (int y = 0; y < H; ++y)
            kiv::copy_swapping_red_blue(photo32.data_row(y), rgba.data() + size_t(y) * W * 4, W, 4);
        jpeg = dir.filePath("photo.jpg");
        tiff16 = dir.filePath("photo16.tif");
        photo32.save(jpeg, 90, kiv::save_libraries::freeimage);
        // A real 16-bit TIFF (the toolkit's own writer stores 24 bits).
        FIBITMAP* rgb16 = FreeImage_ConvertToRGB16(photo64.get_bitmap());
        FreeImage_Save(FIF_TIFF, rgb16, tiff16.toUtf8().constData(), TIFF_LZW);
        FreeImage_Unload(rgb16);
    }
};

// Built once, on the first call, and shared by the benchmarks, which must therefore leave the
// images as they find them.
fixtures& data()
{
    static fixtures f;
    return f;
}

void BM_load(benchmark::State& state, bool tiff)
{
    const QString path = tiff ? data().tiff16 : data().jpeg;
    for (auto _ : state) {
        kiv::image_unified<kiv::image_freeimage> img;
        img.load(path, {});
        if (!img)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(img.data_row(0));
    }
    // The rate counts the picture's bytes in memory, not the file's: 8 a pixel for the 16-bit
    // TIFF, 4 for the JPEG.
    state.SetBytesProcessed(state.iterations() * pixels * (tiff ? 8 : 4));
}

void BM_save(benchmark::State& state, bool tiff)
{
    const auto& img = tiff ? data().photo64 : data().photo32;
    const QString path = data().dir.filePath(tiff ? "out.tif" : "out.jpg");
    for (auto _ : state)
        if (!img.save(path, 90, kiv::save_libraries::freeimage))
            state.SkipWithError("save failed");
    state.SetBytesProcessed(state.iterations() * pixels * (tiff ? 8 : 4));
}

void BM_png_ours(benchmark::State& state, std::uint32_t flags)
{
    const auto& rgba = data().rgba;
    // Declared outside the loop because the last encoding is measured and decoded again after the
    // timing.
    std::vector<std::uint8_t> png;
    for (auto _ : state) {
        if (!kiv::fpng::fpng_encode_image_to_memory(rgba.data(), W, H, 4, png, flags))
            state.SkipWithError("encoding failed");
        benchmark::DoNotOptimize(png.data());
    }
    state.SetBytesProcessed(state.iterations() * pixels * 4);
    state.counters["png_MB"] = double(png.size()) / 1e6;

    // Output any PNG decoder reads: libpng (through FreeImage) must give the pixels back.
    FIMEMORY* mem = FreeImage_OpenMemory(png.data(), DWORD(png.size()));
    // The memory stream only refers to the bytes in png; the decoded bitmap is its own and
    // outlives the stream.
    FIBITMAP* back = FreeImage_LoadFromMemory(FIF_PNG, mem, 0);
    FreeImage_CloseMemory(mem);
    // The depth is checked first, since the comparison below reads 4 bytes for each pixel of a
    // row.
    bool same = back && FreeImage_GetBPP(back) == 32;
    // A sample of five rows: 0, 997, 1994, 2991 and 3988.
    for (int y = 0; same && y < H; y += 997)
        same = std::memcmp(FreeImage_GetScanLine(back, H - 1 - y), data().photo32.data_row(y), size_t(W) * 4) == 0;
    if (back)
        FreeImage_Unload(back);
    state.counters["libpng_reads_it"] = same ? 1 : 0;
}

// The image model's own route: a 32-bit FreeImage image to a PNG block.
void BM_png_image_save_to_memory(benchmark::State& state)
{
    std::int64_t size = 0;
    for (auto _ : state) {
        const kiv::memory_plain<char> png = data().photo32.save_to_memory_fpng();
        if (png.empty())
            state.SkipWithError("encoding failed");
        size = png.size;
    }
    state.SetBytesProcessed(state.iterations() * pixels * 4);
    state.counters["png_MB"] = double(size) / 1e6;
}

void BM_png_freeimage_default(benchmark::State& state)
{
    // The flip works in place, so a clone is turned and the shared photo keeps its row order for
    // the other benchmarks.
    FIBITMAP* bitmap = FreeImage_Clone(data().photo32.get_bitmap());
    FreeImage_FlipVertical(bitmap);
    DWORD size = 0;
    for (auto _ : state) {
        FIMEMORY* mem = FreeImage_OpenMemory();
        if (!FreeImage_SaveToMemory(FIF_PNG, bitmap, mem, PNG_DEFAULT))
            state.SkipWithError("FreeImage PNG failed");
        BYTE* bytes = nullptr;
        // The pointer is valid only until the stream is closed; just the size is kept for the
        // counter.
        FreeImage_AcquireMemory(mem, &bytes, &size);
        FreeImage_CloseMemory(mem);
    }
    FreeImage_Unload(bitmap);
    state.SetBytesProcessed(state.iterations() * pixels * 4);
    state.counters["png_MB"] = double(size) / 1e6;
}

void BM_memcpy(benchmark::State& state)
{
    const auto& rgba = data().rgba;
    std::unique_ptr<std::uint8_t[]> target(new std::uint8_t[rgba.size()]);
    for (auto _ : state) {
        std::memcpy(target.get(), rgba.data(), rgba.size());
        benchmark::DoNotOptimize(target.get());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(rgba.size()));
}

BENCHMARK_CAPTURE(BM_load, jpeg_24MP, false)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_load, tiff16_24MP, true)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_save, jpeg_24MP, false)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_save, tiff_from_64bit_24MP, true)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_png_ours, fast_24MP, 0u)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_png_ours, slower_24MP, 1u)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_png_image_save_to_memory)->Unit(benchmark::kMillisecond)->MinTime(2);
// A fixed count of two passes, instead of a minimum time, bounds how long this one runs.
BENCHMARK(BM_png_freeimage_default)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_memcpy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
