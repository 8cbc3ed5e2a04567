/*
 * Defines the one shared settings object, starting with the header's defaults.
 */
#include "foundation/datetimesettings.h"

TDateTimeSettings DateTimeSettings;
