// The Windows SDK declarations the HID backend uses, from the cross toolchain's own headers.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cfgmgr32.h>
#include <dbt.h>
#include <setupapi.h>

// mingw's HID class headers lack C linkage guards and need windows.h before them.
extern "C" {
#include <hidsdi.h>  // also declares the capability query of hidpi.h, after the usage types
}
