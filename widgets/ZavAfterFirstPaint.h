// Runs a window's remaining start-up work once the window is on the screen:
// a program shows its window first and builds what the first paint does not
// need afterwards, instead of keeping the user waiting for all of it.
#pragma once

#include <functional>

class QWidget;

// Calls work once, from the event loop, after `window` (a top-level widget
// about to be shown) has been exposed and drawn for the first time, or half
// a second after it was shown if no expose comes (a minimised start).
// Nothing runs when the window is destroyed first.
void ZavAfterFirstPaint(QWidget *window, std::function<void()> work);
