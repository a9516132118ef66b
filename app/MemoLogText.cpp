#include "MemoLogText.h"
