// Makes the read of one tile throw std::bad_alloc, as a read of real data may
// when memory runs out, on every converter road through their test seam
// (common/TileRead.h), for the lifetime of this object. The tile is named by
// its file name.
#pragma once

#include <common/TileRead.h>

#include <filesystem>
#include <new>
#include <string>

namespace testdata {

class ThrowingTileRead
{
public:
    explicit ThrowingTileRead(const std::string& fileName)
    {
        Name() = fileName;
        BeforeTileRead = &Throw;
    }
    ~ThrowingTileRead() { BeforeTileRead = nullptr; }
    ThrowingTileRead(const ThrowingTileRead&) = delete;
    ThrowingTileRead& operator=(const ThrowingTileRead&) = delete;

private:
    static std::string& Name()
    {
        static std::string name;
        return name;
    }
    static void Throw(const std::string& path)
    {
        if (std::filesystem::path(path).filename() == Name())
            throw std::bad_alloc();
    }
};

} // namespace testdata
