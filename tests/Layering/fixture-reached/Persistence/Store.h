#pragma once
// A store that views must not reach.
