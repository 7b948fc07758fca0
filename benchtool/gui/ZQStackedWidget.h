// ZQStackedWidget lives with the other zero-margin helpers.
#pragma once
#include "benchtool/gui/ZQWidget.h"
