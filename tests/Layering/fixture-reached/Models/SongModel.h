#pragma once
#include "Audio/Player.h"
#include "Domain/Song.h"
#include "Models/internal/Queue.h"
