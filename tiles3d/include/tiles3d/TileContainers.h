// Byte layout of the tile containers the export writes: b3dm around a binary
// glTF (glb, made by the glTF layer), and pnts point clouds. Every section starts and ends on an 8-byte
// boundary, as 3D Tiles 1.0 asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The b3dm file around a glb (padded with zeros to a multiple of 8 bytes). The feature table always holds BATCH_LENGTH
// (the number of ids); the batch table {"id": [...]} is present only when
// there are ids.
std::string EncodeB3dm(const std::vector<unsigned char>& glb, const std::vector<uint32_t>& batchIds);
// The bytes of that file before a glb of `glbLength` bytes: header, feature
// and batch tables. The glb follows, then PaddingTo8(glbLength) zero bytes.
std::string B3dmHead(size_t glbLength, const std::vector<uint32_t>& batchIds);
// The zero bytes that bring `length` to a multiple of 8.
size_t PaddingTo8(size_t length);

// The pnts file of N points: positions (3N floats), optional colours (4N bytes,
// RGBA) and optional normals (3N floats). Colours or normals whose count does
// not match N are left out.
std::string EncodePnts(const std::vector<float>& positions, const std::vector<uint8_t>& colours,
                       const std::vector<float>& normals);
// The same file written to `path` straight from the arrays; false as
// WriteFilePieces.
bool WritePnts(const std::string& path, const std::vector<float>& positions, const std::vector<uint8_t>& colours,
               const std::vector<float>& normals);

// Bytes held in several places, written one after the other into one file,
// creating the missing folders above it. False when the file could not be
// written completely.
struct FilePiece
{
    const void* data;
    size_t size;
};
bool WriteFilePieces(const std::string& path, const std::vector<FilePiece>& pieces);
