#include "Models/SongModel.h"
