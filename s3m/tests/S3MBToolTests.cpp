// The converter object: its start values and the release of its tile trees.
#include <s3m/S3MBTool.h>

#include <gtest/gtest.h>

namespace {

TEST(S3MBToolTest, StartsWithTheDocumentedValues)
{
    S3MBTool tool;
    EXPECT_FALSE(tool.mDistanceSwitchMode);
    EXPECT_TRUE(tool.mRootTiles.empty());
    EXPECT_EQ(tool.mCurrentTile, nullptr);
    EXPECT_EQ(tool.mMaxLevel, 0);
    EXPECT_EQ(tool.mUpAxis, 1);
    EXPECT_TRUE(tool.mExtension.IsEmpty());
    EXPECT_FALSE(tool.mIsModel);
    EXPECT_EQ(tool.mProgress, nullptr);
    tool.SetIsModel(1);
    EXPECT_TRUE(tool.mIsModel);
    tool.SetIsModel(0);
    EXPECT_FALSE(tool.mIsModel);
}

// Nested children are freed with their roots (checked by ASan's leak check).
TEST(S3MBToolTest, FreesNestedTileTrees)
{
    S3MBTool tool;
    auto* root = new GLTFTreeNode;
    auto* child = new GLTFTreeNode;
    child->children.Add(new GLTFTreeNode);
    root->children.Add(child);
    tool.mRootTiles.push_back(root);
    tool.mRootTiles.push_back(new GLTFTreeNode);
    tool.mCurrentTile = child;
}

} // namespace
