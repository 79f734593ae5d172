// velmor-make-testdata: writes the synthetic OSGB and OBJ tile sets used by the
// tests and benchmarks.
#include <testdata/ObjTileSet.h>
#include <testdata/OsgbTileSet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Every caller returns this 2 unchanged as the exit status for bad arguments. Status 1 is kept for
// a failed write.
int Usage()
{
    std::fprintf(stderr,
                 "usage: velmor-make-testdata osgb FOLDER [--folders N] [--depth D] [--children C]\n"
                 "                            [--triangles T] [--crs TEXT] [--no-large-tile]\n"
                 "                            [--jpeg-files] [--texture-size S] [--realistic]\n"
                 "       velmor-make-testdata obj FOLDER [--tiles N] [--triangles T] [--no-utm]\n");
    return 2;
}

// Reads the number that follows a flag and moves i onto it, so the caller's loop steps past it.
// Only a complete decimal in 0..1000000 is accepted: "--depth 3" sets 3, while "3x" fails because
// end stops at 'x'. When there is no next argument, i is left unchanged. On failure, value is not
// touched.
bool ReadInt(int argc, char** argv, int& i, int& value)
{
    if (i + 1 >= argc)
        return false;
    char* end = nullptr;
    const long v = std::strtol(argv[++i], &end, 10);
    if (*end != '\0' || v < 0 || v > 1000000)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Starts from the default OSGB options with argv[2] as the folder; main has already checked that
// argc is at least 3. Flags apply in the order given. "--realistic" replaces every option with the
// realistic preset for the same folder, so flags before it are lost and flags after it override
// the preset. "--crs" with no value after it falls through to the final else and prints the usage.
int MakeOsgb(int argc, char** argv)
{
    testdata::OsgbTileSetOptions options;
    options.folder = argv[2];
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        bool ok = true;
        if (a == "--folders") ok = ReadInt(argc, argv, i, options.folderCount);
        else if (a == "--depth") ok = ReadInt(argc, argv, i, options.depth);
        else if (a == "--children") ok = ReadInt(argc, argv, i, options.childrenPerTile);
        else if (a == "--triangles") ok = ReadInt(argc, argv, i, options.trianglesPerFile);
        else if (a == "--crs" && i + 1 < argc) options.coordinateSystem = argv[++i];
        else if (a == "--no-large-tile") options.largeTile = false;
        else if (a == "--jpeg-files") options.jpegFiles = true;
        else if (a == "--texture-size") ok = ReadInt(argc, argv, i, options.textureSize);
        else if (a == "--realistic") options = testdata::RealisticOsgbTileSetOptions(options.folder);
        else ok = false;
        if (!ok)
            return Usage();
    }
    testdata::OsgbTileSet set;
    std::string error;
    if (!testdata::WriteOsgbTileSet(options, set, error)) {
        std::fprintf(stderr, "velmor-make-testdata: %s\n", error.c_str());
        return 1;
    }
    // The count of rootFiles is reported as "folders", beside the total count of files written.
    std::printf("%s: %zu folders, %zu files\n", set.profilePath.c_str(), set.rootFiles.size(), set.files.size());
    return 0;
}

// Uses the same parsing scheme as MakeOsgb. "--no-utm" empties latitudeZone rather than setting a
// flag.
int MakeObj(int argc, char** argv)
{
    testdata::ObjTileSetOptions options;
    options.folder = argv[2];
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        bool ok = true;
        if (a == "--tiles") ok = ReadInt(argc, argv, i, options.tilesPerSide);
        else if (a == "--triangles") ok = ReadInt(argc, argv, i, options.trianglesPerTile);
        else if (a == "--no-utm") options.latitudeZone.clear();
        else ok = false;
        if (!ok)
            return Usage();
    }
    testdata::ObjTileSet set;
    std::string error;
    if (!testdata::WriteObjTileSet(options, set, error)) {
        std::fprintf(stderr, "velmor-make-testdata: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %zu tiles\n", set.metadataPath.c_str(), set.tiles.size());
    return 0;
}

} // namespace

// Fewer than three arguments means the folder is missing. A mode other than "osgb" or "obj" also
// prints the usage.
int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    if (std::strcmp(argv[1], "osgb") == 0)
        return MakeOsgb(argc, argv);
    if (std::strcmp(argv[1], "obj") == 0)
        return MakeObj(argc, argv);
    return Usage();
}
