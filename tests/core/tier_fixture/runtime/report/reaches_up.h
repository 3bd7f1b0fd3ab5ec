#pragma once
#include "runtime/report/definition.h"
#include "runtime/ui/window.h"
