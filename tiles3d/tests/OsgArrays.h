// Test helper: OpenSceneGraph arrays filled with one value or a list.
#pragma once

#include <osg/Array>

#include <initializer_list>

template <class ArrayT, class Value>
osg::ref_ptr<ArrayT> Filled(unsigned count, const Value& value)
{
    osg::ref_ptr<ArrayT> array = new ArrayT(count);
    for (unsigned i = 0; i < count; ++i)
        (*array)[i] = value;
    return array;
}

template <class ArrayT, class Value>
osg::ref_ptr<ArrayT> Listed(std::initializer_list<Value> values)
{
    osg::ref_ptr<ArrayT> array = new ArrayT;
    for (const Value& value : values)
        array->push_back(value);
    return array;
}
