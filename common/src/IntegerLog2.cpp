/*
 * Floor of log2, found by counting right shifts: 8 gives 3, 0 gives -1.
 */
#include <common/IntegerLog2.h>

int IntegerLog2(unsigned int value)
{
    int log = -1;
    while (value != 0) {
        value >>= 1;
        ++log;
    }
    return log;
}
