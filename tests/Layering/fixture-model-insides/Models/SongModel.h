#pragma once

#include "Models/internal/Queue.h"
