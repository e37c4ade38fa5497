#include "Audio/Player.h"
#include "Models/Values.h"
