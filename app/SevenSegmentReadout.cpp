#include "SevenSegmentReadout.h"
