#include "Views/Song/SongPanel.h"
