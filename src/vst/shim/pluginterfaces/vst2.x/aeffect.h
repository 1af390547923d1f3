// The framework's VST2 host includes this path; the project's VST layer answers it.
#include "../../../VstSdk.h"
