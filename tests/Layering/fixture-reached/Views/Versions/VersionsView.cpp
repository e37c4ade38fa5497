#include "Models/Workspace/WorkspaceModel.h"
