// `rpk a -m4` over the default content against gzip -9 (zlib's deflate at
// level 9 with a gzip header) over the same files, both in this run:
// time_vs_gzip is rpk's time over gzip's, size_vs_gzip rpk's archive size over
// the sum of the gzip files' sizes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_main.h"
#include "bench/quiet_stdout.h"
#include "formats/archive.h"
#include "formats/packer.h"
#include "framework/framework.h"

namespace {

namespace fs = std::filesystem;

// ready stays false when the archive is missing, when opening or extracting it fails, or when no
// file comes out, so callers test it before using dir or files.
struct Content {
    fs::path dir;                                  // the members as files
    std::vector<std::vector<uint8_t>> files;
    bool ready = false;
};

// Extracts the default archive once into a folder of its own.
const Content& content() {
    // The lambda runs on the first call only; later calls get the same object, even after its
    // folder has been deleted.
    static Content c = [] {
        Content out;
        const fs::path archive = fs::path(ZL_BINARY_DIR) / "data" / "zorbalux.rpk";
        if (!fs::exists(archive)) return out;
        out.dir = fs::temp_directory_path() / ("zorbalux_bench_" + std::to_string(getpid()));
        fs::create_directories(out.dir / "members");
        const fs::path here = fs::current_path();
        // The extraction is given no target folder, so the working directory is switched around
        // it.
        fs::current_path(out.dir / "members");
        ArchiveHandle handle;
        const char* message = quietly([&] {
            const char* opened = archive_open_or_create(archive.c_str(), &handle, 0, 0);
            // A null message means success: extraction is tried only if opening returned null, and
            // the first failure is the one kept.
            return opened ? opened : archive_extract_all(archive.c_str(), &handle, 0, 1);
        });
        archive_close(&handle);
        fs::current_path(here);
        if (message != nullptr) return out;
        for (const auto& entry : fs::directory_iterator(out.dir / "members")) {
            std::ifstream in(entry.path(), std::ios::binary);
            out.files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        out.ready = !out.files.empty();
        return out;
    }();
    return c;
}

// Packs each file as a gzip stream of its own, from memory to memory, and returns the summed sizes
// with each stream's header and trailer included.
size_t gzip_files(const std::vector<std::vector<uint8_t>>& files) {
    size_t total = 0;
    std::vector<uint8_t> out;
    for (const auto& f : files) {
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);   // 15 + 16: gzip wrapper
        // deflateBound gives the worst-case size for these settings, so one deflate call with
        // Z_FINISH can complete the stream without a loop.
        out.resize(deflateBound(&z, f.size()) + 64);
        // The cast is for zlib's non-const next_in; deflate only reads the input.
        z.next_in = const_cast<Bytef*>(f.data());
        z.avail_in = static_cast<uInt>(f.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        total += z.total_out;
        deflateEnd(&z);
    }
    return total;
}

void BM_rpk_m4_vs_gzip9(benchmark::State& state) {
    const Content& c = content();
    if (!c.ready) {
        state.SkipWithError("the default content is not built");
        return;
    }
    framework_config.verbose = 0;
    const fs::path here = fs::current_path();
    fs::current_path(c.dir / "members");
    // The archive lies one level above the members, so the pattern cannot pick up the archive
    // itself.
    const std::string archive = (c.dir / "packed.rpk").string();
    const char* patterns[] = {"*.*"};
    double rpk_seconds = 0, gzip_seconds = 0;
    size_t rpk_bytes = 0, gzip_bytes = 0;
    for (auto _ : state) {
        // Without this, later iterations would add to the archive of the one before instead of
        // building it from nothing.
        fs::remove(archive);
        auto t0 = std::chrono::steady_clock::now();
        const char* message = quietly([&] { return archive_add_files(archive.c_str(), patterns, 1, 0, 4, 0); });
        auto t1 = std::chrono::steady_clock::now();
        gzip_bytes = gzip_files(c.files);
        auto t2 = std::chrono::steady_clock::now();
        // Tested before the sums are touched, so a failed pack adds to neither time.
        if (message != nullptr) {
            state.SkipWithError(message);
            break;
        }
        rpk_seconds += std::chrono::duration<double>(t1 - t0).count();
        gzip_seconds += std::chrono::duration<double>(t2 - t1).count();
        // Overwritten on each pass, so the sizes reported are those of the last one.
        rpk_bytes = fs::file_size(archive);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // The working directory is restored first, because it lies inside the tree removed next.
    fs::current_path(here);
    fs::remove_all(c.dir);   // the benchmark runs once per program
    state.counters["rpk_bytes"] = static_cast<double>(rpk_bytes);
    state.counters["gzip_bytes"] = static_cast<double>(gzip_bytes);
    // Below 1 means rpk's archive is smaller: 900000 bytes against 1000000 gives 0.9. With no gzip
    // bytes the counter is 0.
    state.counters["size_vs_gzip"] = gzip_bytes ? static_cast<double>(rpk_bytes) / gzip_bytes : 0;
    state.counters["time_vs_gzip"] = gzip_seconds > 0 ? rpk_seconds / gzip_seconds : 0;
}

}  // namespace

// A fixed iteration count spares the library its trial runs, which would call the function again
// after it has deleted the members.
BENCHMARK(BM_rpk_m4_vs_gzip9)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
ZL_BENCH_MAIN()
