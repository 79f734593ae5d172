// Importing an OBJ tile into the model tree against tinyobjloader's bare walk
// over the same text (no callbacks). Prints both medians and their ratio: what
// the reader adds to tinyobjloader (reading faces and numbers as written,
// building the model, reading the texture). Times are the thread's processor
// time, which a machine busy with other work disturbs less than the clock.
//
// usage: bench_import_obj [tile.obj] [repetitions]
// Without a tile, a tile of about 200000 triangles written by the scene-graph
// library's OBJ writer from a generated OSGB file is used.
#include <fileparser/KxFileParser.h>
#include <model/KxModelNode.h>
#include <testdata/ObjTileSet.h>

#include <tiny_obj_loader.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec * 1e-9;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A char buffer read in place as a stream.
class TextBuffer : public std::streambuf {
public:
    explicit TextBuffer(std::string& text) { setg(text.data(), text.data(), text.data() + text.size()); }
};

double TimeBareParse(const std::string& path)
{
    const double start = ThreadSeconds();
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    TextBuffer buffer(text);
    std::istream stream(&buffer);
    tinyobj::callback_t none;
    std::string warning, error;
    tinyobj::LoadObjWithCallback(stream, none, nullptr, nullptr, &warning, &error);
    return ThreadSeconds() - start;
}

double TimeImport(const std::string& path)
{
    KxModelImportParams params;
    params.SetFilePathName(NerqUnicodeString().FromStd(path));
    params.SetImportMode(0);
    const double start = ThreadSeconds();
    KxFileParseModel* parser = KxFileParseManager::CreateFileParser(params.GetFileType(), false);
    parser->SetParseModelNode(true);
    parser->SetIgnoreLod(true);
    const bool ok = parser->Open(params) && parser->GetModelNode();
    parser->Close();
    parser->Release();
    const double seconds = ThreadSeconds() - start;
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
    const int repetitions = argc > 2 ? std::max(3, std::atoi(argv[2])) : 9;
    const std::string folder = (std::filesystem::temp_directory_path() / "velmor-bench-import-obj").string();
    if (path.empty()) {
        testdata::ObjTileSetOptions options;
        options.folder = folder;
        options.tilesPerSide = 2;
        options.trianglesPerTile = 200000;
        options.textureSize = 256;
        testdata::ObjTileSet set;
        std::string error;
        if (!testdata::WriteObjTileSetFromOsgb(options, set, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        path = set.tiles.back();
    }
    KxFileParseManager::Initialize();
    TimeBareParse(path);  // warm the file cache
    TimeImport(path);

    std::vector<double> bare, imports;
    for (int i = 0; i < repetitions; ++i) {
        bare.push_back(TimeBareParse(path));
        imports.push_back(TimeImport(path));
    }
    const double parse = Median(bare), import = Median(imports);
    std::printf("tile: %s (%ju bytes)\n", path.c_str(), std::uintmax_t(std::filesystem::file_size(path)));
    std::printf("tinyobjloader alone: %.3f ms (median of %d)\n", parse * 1e3, repetitions);
    std::printf("OBJ import:          %.3f ms (median of %d)\n", import * 1e3, repetitions);
    std::printf("ratio: %.2f\n", import / parse);
    if (argc <= 1)
        std::filesystem::remove_all(folder);
    return 0;
}
