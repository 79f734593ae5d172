// Floor of the base-2 logarithm of an unsigned integer (the index of its
// highest set bit), -1 for 0.
#pragma once

int IntegerLog2(unsigned int value);
