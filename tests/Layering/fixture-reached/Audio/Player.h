#pragma once
// A device controller that views may drive.
