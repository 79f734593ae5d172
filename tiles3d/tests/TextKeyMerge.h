// The reference merge of vertices: each component printed with "%f" (or
// "%u") and ":", concatenated over the attributes; equal texts merge. The
// oracle of the tests and the baseline of the merge benchmark.
#pragma once

#include <tiles3d/VertexMerge.h>

#include <cstdio>
#include <map>
#include <string>

inline std::string TextKey(const std::vector<MergeAttribute>& attributes, uint32_t source)
{
    std::string key;
    char text[512];
    for (const MergeAttribute& a : attributes) {
        for (int c = 0; c < a.components; ++c) {
            if (a.floats)
                std::snprintf(text, sizeof text, "%f:", double(a.floats[size_t(source) * a.components + c]));
            else
                std::snprintf(text, sizeof text, "%u:", a.uints[size_t(source) * a.components + c]);
            key += text;
        }
    }
    return key;
}

inline MergedVertices MergeByText(const std::vector<MergeAttribute>& attributes, const std::vector<uint32_t>& indices)
{
    MergedVertices result;
    std::map<std::string, uint32_t> vertexOfKey;
    for (uint32_t source : indices) {
        const auto inserted = vertexOfKey.emplace(TextKey(attributes, source), uint32_t(result.sourceOfVertex.size()));
        if (inserted.second)
            result.sourceOfVertex.push_back(source);
        result.indices.push_back(inserted.first->second);
    }
    return result;
}

