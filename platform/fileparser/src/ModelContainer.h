// The S3M/S3MB model container (docs/s3mb-container.md): a model tree to file
// bytes and back.
#pragma once

#include <model/KxModelNode.h>

#include <memory>
#include <string>
#include <vector>

// The whole file for the node; false with a message when the model holds
// something the container cannot store faithfully (NaN or infinite numbers,
// indices past the vertices, partial vertex arrays).
bool WriteModelContainer(KxModelNode& node, std::vector<unsigned char>& file, std::string& error);

// The model held by the file bytes; null with a message when the bytes are not
// a complete, consistent container.
std::unique_ptr<KxModelNode> ReadModelContainer(const unsigned char* data, size_t size, std::string& error);

// True when the bytes start with the container's magic number.
bool IsModelContainer(const unsigned char* data, size_t size);
