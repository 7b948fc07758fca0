// Meta-type registration of the tester enumerations.
#include "benchtool/core/BenchTypes.h"

void registerBenchMetaTypes()
{
    qRegisterMetaType<eTestState>("eTestState");
    qRegisterMetaType<eTestStatus>("eTestStatus");
}
