// Product code on the test framework.
#include <gtest/gtest.h>
