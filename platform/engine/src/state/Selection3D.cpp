/*
 * A list of selected feature ids with its own style. Add keeps duplicates, and GetItem returns -1
 * for any position outside the count.
 */
#include <engine/GeoStyle3D.h>
#include <engine/Selection3D.h>

#include <boost/make_shared.hpp>

Selection3D::Selection3D() : mStyle(boost::make_shared<GeoStyle3D>()) {}

int Selection3D::GetItem(int position) const
{
    if (position < 0 || position >= GetCount())
        return -1;
    return mIds[position];
}

void Selection3D::Add(int id)
{
    mIds.push_back(id);
}
