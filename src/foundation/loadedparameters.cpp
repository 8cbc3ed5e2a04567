#include "foundation/loadedparameters.h"

TLoadedParameters LoadedParameters;
