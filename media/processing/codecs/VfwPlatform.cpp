// Out-of-line destructor of the Video for Windows interface.
#include "media/processing/codecs/VfwPlatform.h"

VfwPlatform::~VfwPlatform() = default;
