#pragma once
#include "Domain/Song.h"
#include "Models/internal/Queue.h"
