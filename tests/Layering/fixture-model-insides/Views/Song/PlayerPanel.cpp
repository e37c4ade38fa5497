#include "Models/PlayerModel.h"
