#include "Audio/Player.h"
#include "Models/PlayerModel.h"
