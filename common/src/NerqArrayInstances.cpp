/*
 * Explicitly instantiates NerqArray for each of these element types, including arrays of name
 * arrays. Their member definitions are compiled once here.
 */
#include <common/NerqArrayInstances.h>

template class NERQ::NerqArray<unsigned char>;
template class NERQ::NerqArray<unsigned char*>;
template class NERQ::NerqArray<unsigned short>;
template class NERQ::NerqArray<int>;
template class NERQ::NerqArray<unsigned int>;
template class NERQ::NerqArray<double>;
template class NERQ::NerqArray<std::pair<int, int>>;
template class NERQ::NerqArray<NerqPoint2D>;
template class NERQ::NerqArray<NerqPoint3D>;
template class NERQ::NerqArray<NerqUnicodeString>;
template class NERQ::NerqArray<NERQ::NerqArray<NerqUnicodeString>>;
