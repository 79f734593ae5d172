// The real converters behind the data-conversion dialog.
#include <conversion/ConverterTable.h>

#include <tiles3d/ExportDrivers.h>

ConverterTable DefaultConverters()
{
    ConverterTable table;
    table.osgbTo3DTiles = [](const NerqUnicodeString& source, const NerqUnicodeString& output) {
        return ConvertOSGBTo3DTiles(source, output);
    };
    table.s3mbTo3DTiles = [](const NerqUnicodeString& source, const NerqUnicodeString& output) {
        return ConvertS3MBTo3DTiles(source, output);
    };
    table.osgbToPnts = [](const NerqUnicodeString& source, const NerqUnicodeString& output) {
        return ConvertOSGBToPnts(source, output);
    };
    return table;
}
