#include "persistence/memory_file.h"
