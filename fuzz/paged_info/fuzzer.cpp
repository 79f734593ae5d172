// The saved level-of-detail tree of a tile folder (info.xml).
#include "InputFile.h"

#include <cache/KxFilePagedInfo.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::WriteInput("info.xml", data, size);
    KxFilePagedInfo info;
    info.OpenXML(NerqUnicodeString().FromStd(path));
    return 0;
}
