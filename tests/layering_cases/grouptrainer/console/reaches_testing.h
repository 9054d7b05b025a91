#pragma once

// Product code on test code.
#include "grouptrainer/testing/tone_trace.h"
