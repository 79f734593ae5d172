// The viewer's memory over repeated conversions with preview: each round converts a generated
// OSGB tile set to S3MB, adds the converted cache to the engine as the dialog's preview does, draws
// frames from some views over it until its tiles are paged, removes the layer again and deletes
// the output. Prints the resident memory after each round; a round must not leave the process
// larger than the one before it. Needs an X display (run under xvfb-run).
//
// usage: bench_viewer_memory [folders] [texture size] [rounds]
// Defaults: 48 tile folders of 21 files each (1008 tiles, about 520 MB), 256-pixel textures,
// three rounds.
#include "BenchSupport.h"

#include <engine/CameraState.h>
#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>
#include <s3m/S3MBTool.h>

#include <testdata/LoadedFiles.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

const double kDegree = 0.017453292519943295;
const double kGlobeRadius = 6378137.0;

double ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::uintmax_t Bytes(const std::string& folder)
{
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            total += entry.file_size();
    return total;
}

// Draws until a frame has asked for no tile that is not in yet, so that the view is previewed in
// full; returns the tiles then paged.
int DrawUntilPaged(SceneControl& control, const Layer3DPtr& layer)
{
    for (int frame = 0;; ++frame) {
        control.ReadPixels();
        testdata::LoadedFiles files;
        layer->GetNode()->accept(files);
        if (files.underWay == 0 || frame == 30000)
            return files.count;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Views over the set from close, so that finer levels page in across it.
int Preview(SceneControl& control, const Layer3DPtr& layer, const testdata::OsgbTileSetOptions& options)
{
    const int columns = int(std::ceil(std::sqrt(double(options.folderCount))));
    const double side = columns * options.tileSize;
    int paged = 0;
    for (double north : {0.25, 0.75})
        for (double east : {0.25, 0.75}) {
            CameraState camera;
            camera.longitude = options.position[0] +
                               east * side / (kGlobeRadius * std::cos(options.position[1] * kDegree)) / kDegree;
            camera.latitude = options.position[1] + north * side / kGlobeRadius / kDegree;
            camera.height = options.position[2];
            camera.range = side / 2;
            camera.tilt = 30.0;
            control.GetScene()->GetFlyingOperator()->SetCamera(camera);
            paged = std::max(paged, DrawUntilPaged(control, layer));
        }
    return paged;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    testdata::TempFolder temp;
    testdata::OsgbTileSetOptions options = bench::S3mbBenchTileSet(
        temp.path + "/osgb", argc > 1 ? std::atoi(argv[1]) : 48, argc > 2 ? std::atoi(argv[2]) : 256);
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    testdata::OsgbTileSet set;
    std::string error;
    if (!testdata::WriteOsgbTileSet(options, set, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    SceneControl control;
    control.OnSize(800, 600);
    if (!control.Initialize(0)) {
        std::fprintf(stderr, "no X display to draw on\n");
        return 1;
    }
    control.ReadPixels();
    std::printf("tiles                 %zu in %d folders, %.1f MB\n", set.files.size(), options.folderCount,
                double(Bytes(temp.path + "/osgb")) / 1e6);
    std::printf("before the rounds     %.1f MB resident\n", ResidentMegabytes());
    for (int round = 1; round <= rounds; ++round) {
        const std::string output = temp.path + "/s3mb";
        S3MBTool tool;
        const ConversionResult result = tool.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()),
                                                               NerqUnicodeString(output.c_str()));
        if (!result.ok || result.profilePath.empty()) {
            std::fprintf(stderr, "conversion failed: %s\n", result.failures.empty() ? "" : result.failures.front().c_str());
            return 1;
        }
        const double converted = ResidentMegabytes();
        Layer3DPtr layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer(result.profilePath, "preview", "preview");
        if (!layer->IsValid()) {
            std::fprintf(stderr, "the converted cache cannot be shown\n");
            return 1;
        }
        const int paged = Preview(control, layer, options);
        const double previewed = ResidentMegabytes();
        control.GetScene()->GetLayer3Ds()->RemoveAt(NerqVariant(0));
        layer.reset();
        for (int frame = 0; frame < 10; ++frame)
            control.ReadPixels();
        std::filesystem::remove_all(output);
        std::printf("round %d               converted %.1f MB, previewed %.1f MB (%d tiles paged), "
                    "removed %.1f MB resident\n",
                    round, converted, previewed, paged, ResidentMegabytes());
    }
    std::printf("peak memory           %.1f MB\n", bench::PeakMegabytes());
    return 0;
}
