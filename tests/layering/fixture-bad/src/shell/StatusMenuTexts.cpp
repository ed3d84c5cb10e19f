#include "shell/StatusMenuTexts.h"
