#pragma once
// A view whose model header holds only values: nothing to find.
#include "Models/Mode.h"
