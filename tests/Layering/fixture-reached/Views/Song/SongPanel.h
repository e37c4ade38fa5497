#pragma once
// A view of the song: it may use the model, not the store behind it.
#include "Models/SongModel.h"
