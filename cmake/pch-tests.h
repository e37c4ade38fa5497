// Precompiled for the test executables: the common headers and the test framework.
#pragma once
#include "pch.h"

#ifdef __cplusplus
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#endif
