#include "support/FakeDictationControl.h"
