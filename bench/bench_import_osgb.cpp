// Importing an OSGB tile into the model tree against reading it with
// osgDB::readNodeFile alone. Prints both medians and their ratio; the import
// should cost at most 1.3 times the bare read.
//
// usage: bench_import_osgb [tile.osgb] [repetitions]
// Without a tile, a generated root tile with a 66049-vertex textured mesh is used.
#include <fileparser/KxFileParser.h>
#include <model/KxModelNode.h>
#include <testdata/OsgbTileSet.h>

#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Times importing one OSGB tile into the model tree against a bare osgDB read of the same file,
// alternating the two for a number of repetitions and printing each median and their ratio. Median
// sorts its own copy and takes the element at index size / 2, so for an even count it picks the
// upper middle (four values give index 2); main always passes at least three values.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double TimeRead(const std::string& path)
{
    const auto start = Clock::now();
    // The registry's shared options are passed, so the read uses the same plugin settings every
    // time; a failed read exits instead of adding a short time to the median.
    osg::ref_ptr<osg::Node> node = osgDB::readRefNodeFile(path, osgDB::Registry::instance()->getOptions());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!node) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(1);
    }
    return seconds;
}

double TimeImport(const std::string& path)
{
    KxModelImportParams params;
    params.SetFilePathName(NerqUnicodeString().FromStd(path));
    params.SetImportMode(5);
    const auto start = Clock::now();
    KxFileParseModel* parser = KxFileParseManager::CreateFileParser(params.GetFileType(), false);
    parser->SetParseModelNode(true);
    parser->SetIgnoreLod(true);
    // Open must succeed before the model node is asked for; Close and Release run either way and
    // fall inside the timed span.
    const bool ok = parser->Open(params) && parser->GetModelNode();
    parser->Close();
    parser->Release();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!ok) {
        std::fprintf(stderr, "cannot import %s\n", path.c_str());
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    std::string path = argc > 1 ? argv[1] : "";
    // A count below 3, or a non-numeric one that atoi turns into 0, becomes 3.
    const int repetitions = argc > 2 ? std::max(3, std::atoi(argv[2])) : 15;
    const std::string folder = (std::filesystem::temp_directory_path() / "velmor-bench-import").string();
    if (path.empty()) {
        testdata::OsgbTileSetOptions options;
        options.folder = folder;
        options.depth = 1;
        options.textureSize = 256;
        testdata::OsgbTileSet set;
        std::string error;
        if (!testdata::WriteOsgbTileSet(options, set, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        path = set.largeTile;
    }
    KxFileParseManager::Initialize();
    // These first runs are discarded.
    TimeRead(path);  // warm the file cache and the plugins
    TimeImport(path);

    std::vector<double> reads, imports;
    // Alternating the two keeps slow drift in the machine from favouring either.
    for (int i = 0; i < repetitions; ++i) {
        reads.push_back(TimeRead(path));
        imports.push_back(TimeImport(path));
    }
    const double read = Median(reads), import = Median(imports);
    std::printf("tile: %s (%ju bytes)\n", path.c_str(), std::uintmax_t(std::filesystem::file_size(path)));
    std::printf("osgDB::readNodeFile: %.3f ms (median of %d)\n", read * 1e3, repetitions);
    std::printf("OSGB import:         %.3f ms (median of %d)\n", import * 1e3, repetitions);
    // Going over 1.30 only prints OVER; the exit code stays 0.
    std::printf("ratio: %.2f (target at most 1.30) %s\n", import / read, import / read <= 1.3 ? "ok" : "OVER");
    // Only a generated tile's folder is removed, never a tile given on the command line.
    if (argc <= 1)
        std::filesystem::remove_all(folder);
    return 0;
}
