#pragma once

#include "Audio/Player.h"
