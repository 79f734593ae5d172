// The NerqArray element types of the program that are instantiated once, in
// this library; users link them from here instead of instantiating their own.
// Arrays of types defined later (worker threads, bounding spheres, glTF tree
// nodes) are instantiated beside those types.
#pragma once

#include <base/NerqArray.h>
#include <base/NerqPoint.h>
#include <base/NerqUnicodeString.h>

#include <utility>

extern template class NERQ::NerqArray<unsigned char>;
extern template class NERQ::NerqArray<unsigned char*>;
extern template class NERQ::NerqArray<unsigned short>;
extern template class NERQ::NerqArray<int>;
extern template class NERQ::NerqArray<unsigned int>;
extern template class NERQ::NerqArray<double>;
extern template class NERQ::NerqArray<std::pair<int, int>>;
extern template class NERQ::NerqArray<NerqPoint2D>;
extern template class NERQ::NerqArray<NerqPoint3D>;
extern template class NERQ::NerqArray<NerqUnicodeString>;
extern template class NERQ::NerqArray<NERQ::NerqArray<NerqUnicodeString>>;
