#pragma once

#include "Domain/Song.h"
