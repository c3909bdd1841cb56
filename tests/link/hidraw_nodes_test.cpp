#include "hidraw_nodes.h"

#include <gtest/gtest.h>
