#include "report_descriptor.h"

#include <gtest/gtest.h>
