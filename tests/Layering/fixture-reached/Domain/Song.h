#pragma once
// Two values that include each other: the walk must end.
#include "Domain/Text.h"
