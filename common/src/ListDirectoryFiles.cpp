#include <common/ListDirectoryFiles.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// The local 8-bit code page is UTF-8, so going straight between UTF-16 and
// QString gives the same text as a trip through it, without depending on the
// codec Qt picks from the environment.
QString ToQString(const NerqUnicodeString& text)
{
    return QString::fromStdU16String(text.Utf16());
}

} // namespace

void ListDirectoryFiles(NerqArray<NerqUnicodeString>& output, NerqUnicodeString folder,
                        NerqArray<NerqUnicodeString> filters, bool fullPaths)
{
    QStringList nameFilters;
    for (std::uint64_t i = 0; i < filters.GetSize(); ++i)
        nameFilters.append(ToQString(filters[i]));

    // Sorted: the converters take the first .osgb of a tile folder as its
    // root tile, which is only right when the listing is ordered. Named
    // pipes, devices and broken links are listed too: a tile left out of the
    // listing would be left out without a word, while the readers refuse
    // such a file by name without opening it.
    const QFileInfoList entries =
        QDir(ToQString(folder)).entryInfoList(nameFilters, QDir::Files | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const NerqUnicodeString name(entry.fileName().toStdU16String());
        output.Add(fullPaths ? folder + name : name);
    }
}
