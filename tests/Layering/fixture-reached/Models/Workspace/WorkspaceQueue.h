#pragma once
// The neighbour reaches the store: a view including the model reaches it too.
#include "Persistence/Store.h"
