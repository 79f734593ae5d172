// The real converters behind the data-conversion dialog.
#include <conversion/ConverterTable.h>

#include <s3m/ObjToS3MB.h>
#include <s3m/S3MBTool.h>
#include <tiles3d/ExportDrivers.h>

namespace {

// The OBJ steps in their order; each runs only when the one before succeeded,
// so nothing is converted from metadata that could not be read.
ConversionResult ConvertObjTileSet(const NerqUnicodeString& metadata, const NerqUnicodeString& output)
{
    // The converter is a local, so each call starts with fresh settings and no state from an
    // earlier conversion.
    ObjToS3MB converter;
    converter.SetMetadataPath(metadata);
    converter.SetOutputPath(output);
    if (converter.ReadMetadata() && converter.Convert())
        converter.WriteProfile();
    // The result is read whether or not the steps succeeded, so a metadata read that failed is
    // still reported through GetResult; Finish runs on the copy that is returned.
    ConversionResult result = converter.GetResult();
    result.Finish();
    return result;
}

} // namespace

ConverterTable DefaultConverters()
{
    ConverterTable table;
    // Each 3D Tiles entry wraps a free function in a lambda with the table's two-path signature.
    table.osgbTo3DTiles = [](const NerqUnicodeString& source, const NerqUnicodeString& output) {
        return ConvertOSGBTo3DTiles(source, output);
    };
    table.s3mbTo3DTiles = [](const NerqUnicodeString& source, const NerqUnicodeString& output) {
        return ConvertS3MBTo3DTiles(source, output);
    };
    table.osgbToPnts = [](const NerqUnicodeString& source, const NerqUnicodeString& output) {
        return ConvertOSGBToPnts(source, output);
    };
    table.osgbToS3MB = [](const NerqUnicodeString& source, const NerqUnicodeString& output) {
        // Every call builds its own S3MBTool, so no tool settings carry over between exports.
        S3MBTool tool;
        return tool.ConvertOSGBToS3MB(source, output);
    };
    // The dialog offers S3MB output only.
    table.tilesetToS3MB = [](const NerqUnicodeString& source, const NerqUnicodeString& output,
                             const NerqPoint3D& point, bool ellipsoid, bool isModel) {
        S3MBTool tool;
        // The data type reaches the tool as a setting before the call, and the last argument of
        // ConvertTilesetToS3M is fixed at false here whatever the dialog shows.
        tool.SetIsModel(isModel);
        return tool.ConvertTilesetToS3M(source, output, point, ellipsoid, false);
    };
    table.tilesetV1ToS3MB = [](const NerqUnicodeString& source, const NerqUnicodeString& output,
                               const NerqPoint3D& point, bool ellipsoid, bool distanceSwitchMode) {
        S3MBTool tool;
        // The distance mode is written straight into the tool's member before the conversion,
        // because ConvertTilesetV1ToS3MB takes no argument for it.
        tool.mDistanceSwitchMode = distanceSwitchMode;
        return tool.ConvertTilesetV1ToS3MB(source, output, point, ellipsoid);
    };
    // No lambda is needed here: ConvertObjTileSet already has the two-path signature.
    table.objToS3MB = ConvertObjTileSet;
    return table;
}
