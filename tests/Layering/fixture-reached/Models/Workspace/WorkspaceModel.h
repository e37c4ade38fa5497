#pragma once
// A model header that includes its neighbour by bare name, as the compiler allows.
#include "Domain/Song.h"
#include "WorkspaceQueue.h"
