// Walk of a settings-document key path ("HBW\Advanced\Debug"): each part
// names the first child element of that name under the element reached so
// far. Null when the start is null or any part is missing or empty; a part
// holds at most 63 characters.
#pragma once

class TiXmlElement;

TiXmlElement* kqOSFindKeyNode(TiXmlElement* element, const char* keyPath);
