// Construction and destruction of the S3M converter object.
#include <s3m/S3MBTool.h>

S3MBTool::S3MBTool(QObject* parent) : QObject(parent) {}

S3MBTool::~S3MBTool()
{
    ClearTiles();
}

void S3MBTool::SetIsModel(int isModel)
{
    mIsModel = isModel != 0;
}

void S3MBTool::ClearTiles()
{
    for (GLTFTreeNode* root : mRootTiles)
        delete root;
    mRootTiles.clear();
    mCurrentTile = nullptr;
}
