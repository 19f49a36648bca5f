// TIFFs loaded the way the program loads them, through the decoder child:
// the pixels alone (0) and with the tags first, as a photo is opened (1).
// A 64 x 64 deflate strip whose stream runs on to a gibibyte of zeros, its
// checksum right, in a file of about a megabyte, must be refused at once
// (within a second), not inflated; beside it, for scale, a 640-wide picture
// whose last strip is stored whole (it loads) and a 24 MP deflate picture,
// with a memcpy of the 24 MP picture's bytes as the floor.
#include "kiv/image/image_unified.h"
#include "kiv/io/image_load.h"
#include "kiv/metadata/exiftool.h"
#include "support/bench_support.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <zlib.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <vector>
#include <unistd.h>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;

// A zlib stream of `mebibytes` MiB of zeros, its checksum right: after a
// full flush deflate starts afresh, so one deflated mebibyte (about a
// kilobyte) repeated makes the body.
QByteArray zlib_zero_mebibytes(std::uint32_t mebibytes)
{
    std::vector<unsigned char> zeros(1 << 20), out(1 << 16);
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    z.next_in = zeros.data();
    z.avail_in = uInt(zeros.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const bool flushed = deflate(&z, Z_FULL_FLUSH) == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    const QByteArray piece(reinterpret_cast<const char*>(out.data()), int(out.size() - z.avail_out));
    deflateEnd(&z);
    if (!flushed)
        return QByteArray();
    QByteArray stream("\x78\xda", 2);
    for (std::uint32_t i = 0; i < mebibytes; ++i)
        stream += piece;
    // An empty last block, then the Adler-32 of the zeros: 1, and their count modulo 65521.
    stream += QByteArray("\x03\x00", 2);
    const std::uint32_t check = std::uint32_t((std::uint64_t(mebibytes) << 20) % 65521) << 16 | 1;
    for (int k = 3; k >= 0; --k)
        stream += char(check >> (8 * k));
    return stream;
}

// Rows first_row on of a photo-like RGB picture (shading and a little noise),
// deflated as one strip.
QByteArray deflated_rows(int width, int first_row, int rows)
{
    std::vector<unsigned char> raw(std::size_t(width) * std::size_t(rows) * 3);
    std::uint32_t noise = std::uint32_t(first_row) * 2654435761u;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const int x = int(i / 3 % std::size_t(width)), y = first_row + int(i / 3 / std::size_t(width)), c = int(i % 3);
        noise = noise * 1664525u + 1013904223u;
        raw[i] = static_cast<unsigned char>(128.0 + 60.0 * std::sin(x * 0.0021 + c) * std::cos(y * 0.0017 - c) +
                                            ((noise >> 24) & 7));
    }
    QByteArray out(int(compressBound(uLong(raw.size()))), '\0');
    uLongf size = uLongf(out.size());
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, raw.data(), uLong(raw.size()), 6) != Z_OK)
        return QByteArray();
    out.resize(int(size));
    return out;
}

// A little-endian RGB 8-bit deflate TIFF in strips of rows_per_strip rows,
// strip s holding strip(s) as it is.
bool write_deflate_tiff(const QString& path, int width, int height, int rows_per_strip,
                        const std::function<QByteArray(int)>& strip)
{
    TIFF* t = TIFFOpen(path.toUtf8().constData(), "wl");
    if (!t)
        return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
    bool ok = true;
    for (int s = 0; ok && s < int(TIFFNumberOfStrips(t)); ++s) {
        QByteArray bytes = strip(s);
        ok = !bytes.isEmpty() && TIFFWriteRawStrip(t, uint32_t(s), bytes.data(), bytes.size()) == bytes.size();
    }
    TIFFClose(t);
    return ok;
}

struct tiff_file {
    QString path;
    int width = 0, height = 0;
    bool loads = true;
};

struct fixtures {
    QTemporaryDir dir;
    tiff_file runs_on{dir.filePath("runs_on_1GiB.tif"), 64, 64, false};
    tiff_file last_strip_whole{dir.filePath("last_strip_whole.tif"), 640, 40};
    tiff_file photo{dir.filePath("photo_24MP.tif"), 6000, 4000};
    bool written = false;

    fixtures()
    {
        const QByteArray zeros = zlib_zero_mebibytes(1024);
        // Strips of 16 rows, each deflated whole: the last one of the
        // 640-wide picture holds 8 rows of it, the rest lies past its end.
        const auto whole_strips = [](const tiff_file& f) {
            return [&f](int s) { return deflated_rows(f.width, s * 16, 16); };
        };
        written = !zeros.isEmpty() &&
                  write_deflate_tiff(runs_on.path, runs_on.width, runs_on.height, runs_on.height,
                                     [&](int) { return zeros; }) &&
                  write_deflate_tiff(last_strip_whole.path, last_strip_whole.width, last_strip_whole.height, 16,
                                     whole_strips(last_strip_whole)) &&
                  write_deflate_tiff(photo.path, photo.width, photo.height, 16, whole_strips(photo));
    }
};

fixtures& data()
{
    static fixtures f;
    return f;
}

// The error stream (descriptor 2, where the refusals are told) into a file
// while it lives, so that a refusal's reason can be read.
class error_stream_to_file {
public:
    error_stream_to_file()
    {
        file.open();
        std::cerr.flush();
        saved = dup(2);
        dup2(file.handle(), 2);
    }
    QByteArray take()
    {
        std::cerr.flush();
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        file.seek(0);
        return file.readAll();
    }

private:
    QTemporaryFile file;
    int saved = -1;
};

void BM_load(benchmark::State& state, tiff_file fixtures::*which)
{
    if (!data().written) {
        state.SkipWithError("the files were not written");
        return;
    }
    const tiff_file& f = data().*which;
    const bool with_tags = state.range(0) == 1;
    error_stream_to_file errors;
    bool as_expected = true;
    for (auto _ : state) {
        freeimage img;
        if (with_tags)
            img.load(f.path, false, false, true);
        else
            img.load(f.path, {});
        as_expected = as_expected && (f.loads ? img.width() == f.width && img.height() == f.height : !img);
    }
    const QByteArray said = errors.take();
    if (!as_expected)
        state.SkipWithError(f.loads ? "not loaded whole" : "loaded");
    else if (!f.loads && !said.contains("decodes to more data than it holds"))
        state.SkipWithError(("refused for another reason: " + said.left(300)).constData());
    const std::int64_t file_bytes = QFileInfo(f.path).size();
    // A refusal reads the file; a load makes the picture (8-bit BGRA).
    state.SetBytesProcessed(state.iterations() * (f.loads ? std::int64_t(f.width) * f.height * 4 : file_bytes));
    state.counters["file_MB"] = double(file_bytes) / 1e6;
}

BENCHMARK_CAPTURE(BM_load, refused_1GiB_stream_64x64, &fixtures::runs_on)
    ->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_load, last_strip_whole_640x40, &fixtures::last_strip_whole)
    ->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_load, deflate_24MP, &fixtures::photo)
    ->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bench_support::memcpy_floor_of_argument)
    ->Name("BM_memcpy/24MP_BGRA")->Arg(std::int64_t(6000) * 4000 * 4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The metadata tool's bridge runs on a Qt thread and needs an application
    // object; it starts here, outside the timed loops.
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Norvath"));
    QCoreApplication::setApplicationName(QStringLiteral("Moravel"));
    kiv::exiftool_worker_init();
    benchmark::Initialize(&argc, argv);
    // The tool's own start is no part of a load.
    bench_support::run_benchmarks_without_chatter([] { kiv::exiftool::read_tags(data().photo.path); });
    kiv::exiftool::shutdown();
    return 0;
}
