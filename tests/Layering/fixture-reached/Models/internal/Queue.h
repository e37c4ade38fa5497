#pragma once
// The model's own machinery, which reaches the store it queues for.
#include "Persistence/Store.h"
