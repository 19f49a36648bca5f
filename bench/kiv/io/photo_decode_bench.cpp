// Decoding a 24 MP photo the way the loaders do, beside the plainest way to
// get the same pixels: a JPEG through our in-process decoder against
// libjpeg-turbo's own decode into a buffer of the same size, and a 16-bit TIFF
// (uncompressed, and deflate) through the isolated decoder program against
// FreeImage in this process.
// Both sides start from the file's bytes in memory and end with a bitmap.
#include "kiv/image/pixel_buffers.h"
#include "kiv/io/isolated_decode.h"
#include "kiv/io/photo_decode.h"
#include <FreeImage.h>
#include <QByteArray>
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int W = 6000;
constexpr int H = 4000;

// Photo-like content: smooth shading with a little noise, so the JPEG is of a
// typical size rather than a flat one.
FIBITMAP* make_photo(FREE_IMAGE_TYPE type, int bpp)
{
    FIBITMAP* b = FreeImage_AllocateT(type, W, H, bpp);
    std::uint32_t noise = 12345;
    for (int y = 0; y < H; ++y) {
        BYTE* row = FreeImage_GetScanLine(b, y);
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const double v = 128.0 + 60.0 * std::sin(x * 0.0021 + c) * std::cos(y * 0.0017 - c) +
                                 30.0 * std::sin((x + y) * 0.013) + double((noise >> 24) & 7) - 3.0;
                const int value = int(std::fmin(255.0, std::fmax(0.0, v)));
                if (type == FIT_RGB16)
                    reinterpret_cast<std::uint16_t*>(row)[x * 3 + c] = std::uint16_t(value * 257 + (noise >> 28));
                else
                    row[x * 3 + c] = BYTE(value);
            }
    }
    return b;
}

QByteArray encode(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags)
{
    FIMEMORY* memory = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(format, bitmap, memory, flags);
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    FreeImage_CloseMemory(memory);
    return bytes;
}

struct fixtures {
    QByteArray jpeg, tiff16, tiff16_deflate;
    fixtures()
    {
        FreeImage_Initialise();
        FIBITMAP* rgb = make_photo(FIT_BITMAP, 24);
        jpeg = encode(rgb, FIF_JPEG, 90);
        FreeImage_Unload(rgb);
        FIBITMAP* rgb16 = make_photo(FIT_RGB16, 48);
        tiff16 = encode(rgb16, FIF_TIFF, TIFF_NONE);
        // Deflate ("ZIP"), as raw converters offer it.
        tiff16_deflate = encode(rgb16, FIF_TIFF, TIFF_ADOBE_DEFLATE);
        FreeImage_Unload(rgb16);
    }
};

fixtures& data()
{
    static fixtures f;
    return f;
}

void BM_jpeg_decode_jpeg(benchmark::State& state)
{
    const QByteArray& bytes = data().jpeg;
    for (auto _ : state) {
        FIBITMAP* bitmap = nullptr;
        std::string error;
        if (kiv::decode_jpeg(bytes.constData(), std::size_t(bytes.size()), bitmap, error) !=
            kiv::photo_decode_status::decoded)
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(bitmap);
        FreeImage_Unload(bitmap);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(W) * H * 4);
}

// The floor: libjpeg-turbo's decode to BGRA into a fresh buffer of the same size.
void BM_jpeg_libjpeg_turbo(benchmark::State& state)
{
    const QByteArray& bytes = data().jpeg;
    tjhandle handle = tjInitDecompress();
    for (auto _ : state) {
        std::vector<unsigned char>* pixels = new std::vector<unsigned char>;
        pixels->reserve(std::size_t(W) * H * 4);
        // A fresh allocation each time, as the loader's bitmap is; untouched
        // until the decoder writes it.
        unsigned char* to = pixels->data();
        if (tjDecompress2(handle, reinterpret_cast<const unsigned char*>(bytes.constData()),
                          static_cast<unsigned long>(bytes.size()), to, W, W * 4, H, TJPF_BGRA, TJFLAG_ACCURATEDCT) != 0)
            state.SkipWithError(tjGetErrorStr2(handle));
        benchmark::DoNotOptimize(to);
        delete pixels;
    }
    tjDestroy(handle);
    state.SetBytesProcessed(state.iterations() * std::int64_t(W) * H * 4);
}

void tiff16_isolated_decoder(benchmark::State& state, const QByteArray& bytes)
{
    for (auto _ : state) {
        FIBITMAP* bitmap = nullptr;
        std::string error;
        if (kiv::decode_isolated(bytes, QStringLiteral("photo.tif"), bitmap, error) !=
            kiv::photo_decode_status::decoded)
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(bitmap);
        kiv::unload_bitmap(bitmap);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(W) * H * 6);
}

void BM_tiff16_isolated_decoder(benchmark::State& state)
{
    tiff16_isolated_decoder(state, data().tiff16);
}

void BM_tiff16_deflate_isolated_decoder(benchmark::State& state)
{
    tiff16_isolated_decoder(state, data().tiff16_deflate);
}

void BM_tiff16_freeimage_in_process(benchmark::State& state)
{
    QByteArray bytes = data().tiff16;
    for (auto _ : state) {
        FIMEMORY* memory = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(bytes.data()), DWORD(bytes.size()));
        FIBITMAP* bitmap = FreeImage_LoadFromMemory(FIF_TIFF, memory, 0);
        FreeImage_CloseMemory(memory);
        if (!bitmap)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(bitmap);
        FreeImage_Unload(bitmap);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(W) * H * 6);
}

} // namespace

BENCHMARK(BM_jpeg_decode_jpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_jpeg_libjpeg_turbo)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_tiff16_isolated_decoder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_tiff16_deflate_isolated_decoder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_tiff16_freeimage_in_process)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
