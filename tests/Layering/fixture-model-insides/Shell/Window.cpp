#include "Models/Values.h"
