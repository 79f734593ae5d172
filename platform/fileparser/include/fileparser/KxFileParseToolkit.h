// File types of the model parsers, and reading and writing image files.
#pragma once

#include <fileparser/KxImageOperator.h>

#include <base/NerqRect2D.h>
#include <base/NerqUnicodeString.h>
#include <model/KxTextureData.h>

class KxExportParams;

enum KxFileType {
    FT_UNKNOWN = 0,
    FT_JPEG = 122,
    FT_PNG = 123,
    FT_OSGB = 505,
    FT_S3M = 511,
    FT_S3MB = 515,
    FT_OBJ = 520,
};

class KxFileParseToolkit {
public:
    // The type of a path by its extension, compared without case: ".osgb" and
    // ".osg" (both read through the scene-graph library) 505,
    // ".s3m" 511, ".s3mb" 515, ".obj" 520, ".png" 123, ".jpg"/".jpeg" 122;
    // FT_UNKNOWN for anything else.
    static int GetFileTypeByExtName(const NerqUnicodeString& path);
    static int GetFileType(const NerqUnicodeString& path) { return GetFileTypeByExtName(path); }

    // Decodes an image file (PNG, JPEG, BMP ... whatever Qt reads) into texture
    // data: PF_RGBA8 when the image has alpha, else PF_RGB8. bFlip is kept for
    // callers and ignored: rows are always stored top row first.
    static bool GetTextureData(const NerqUnicodeString& path, KxTextureData& data, bool bFlip = false);

    // Writes the image as PNG or JPEG (by the parameters' file type, else by the
    // path's extension). The image's pixels are in B,G,R(,A) order (see
    // KxImageData). bOverwrite false keeps an existing file; the rectangle is
    // the image's geographic extent, which these formats do not store.
    static bool SaveImageData(const KxExportParams& params, const KxImageData& image, bool bOverwrite = true,
                              const NerqRect2D& bounds = NerqRect2D());
};
