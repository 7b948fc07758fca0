// Marks the deck library's exported classes: every member stays reachable
// from outside a shared object that links the library, even when the rest is
// built with hidden visibility. Integer widths are those of the exported
// interface: 32 bits for every "long" of the deck time classes.
#pragma once

#define HBW_EXPORT __attribute__((visibility("default")))
