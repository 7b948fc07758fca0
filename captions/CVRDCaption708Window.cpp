/*
 * Holds the state of one caption window as five records: definition, window attributes, pen
 * attributes, pen colour and pen location, each replaced whole by its setter. Reset loads the
 * defaults and marks the window undefined; SetDefinition marks it defined, and until then the
 * attribute and pen setters drop what they are given, so a definition has to come first. The text
 * and cursor commands are accepted but change nothing. The Print methods write either a passed
 * record or the window's own to the log stream for kWindowTraceMask.
 */
#include "captions/CVRDCaption708Window.h"

#include <atomic>
#include <ostream>
#include <string>

namespace
{
// Atomic so that windows built on different threads get different numbers; the pre-increment makes
// the first window number 1.
std::atomic<unsigned> sWindowCount{0};
const uint64_t kWindowTraceMask = 0x800000;
}  // namespace

// The instance number is set in the initializer list because Reset puts it into the log name.
// Reset is virtual, but during construction this class's version runs, not an override in a
// derived class.
CVRDCaption708Window::CVRDCaption708Window() : mInstance(++sWindowCount)
{
    Reset(0);
}

WindowDefinition CVRDCaption708Window::DefaultDefinition()
{
    // The empty braces initialise the whole record, so no field is left indeterminate even if one
    // is added and not assigned below.
    WindowDefinition d{};
    d.priority = 3;
    d.anchorPt = 0;
    d.relativePos = false;
    d.anchorV = 0;
    d.anchorH = 0;
    d.rowCount = 1;
    d.colCount = 32;
    d.rowLock = true;
    d.colLock = true;
    d.visible = false;
    d.windowStyleID = 2;
    d.penStyleID = 4;
    return d;
}

WindowAttributes CVRDCaption708Window::DefaultAttributes()
{
    WindowAttributes a{};
    a.scrollDirection = 3;
    a.effectSpeed = 2;
    return a;
}

PenAttributes CVRDCaption708Window::DefaultPenAttributes()
{
    PenAttributes p{};
    p.penSize = 1;
    p.fontStyle = 3;
    p.offset = 1;
    return p;
}

PenColor CVRDCaption708Window::DefaultPenColor()
{
    PenColor c{};
    c.foreground = CaptionColor{3, 3, 3, 0};
    c.background = CaptionColor{0, 0, 0, 0};
    c.edge = CaptionColor{3, 3, 3, 0};
    return c;
}

// Returns the window to its undefined state under a new ID. The name joins the instance number and
// the ID, so the fifth window reset to ID 2 is called "Caption708Window-5[2]". Loading the default
// definition does not count as defining the window; mDefined stays false until SetDefinition is
// called.
void CVRDCaption708Window::Reset(int32_t windowID)
{
    mWindowID = windowID;
    mDefined = false;
    SetName("Caption708Window-" + std::to_string(mInstance) + "[" + std::to_string(windowID) + "]");
    SetDefaultDefinition();
    // These helpers assign the members directly. SetAttributes and the pen setters could not be
    // used here, because they ignore their input while mDefined is false.
    SetDefaultAttributes();
    SetDefaultPenAttributes();
    SetDefaultPenColor();
    ResetPenLocation();
    ClearText();
}

void CVRDCaption708Window::SetDefaultDefinition()
{
    mDefinition = DefaultDefinition();
}

void CVRDCaption708Window::SetDefaultAttributes()
{
    mAttributes = DefaultAttributes();
}

void CVRDCaption708Window::SetDefaultPenAttributes()
{
    mPenAttributes = DefaultPenAttributes();
}

void CVRDCaption708Window::SetDefaultPenColor()
{
    mPenColor = DefaultPenColor();
}

void CVRDCaption708Window::ResetPenLocation()
{
    mPenLocation = PenLocation{0, 0};
}

// Empty because the window stores no text; Reset still calls it, so an override that keeps text is
// cleared at the right moment.
void CVRDCaption708Window::ClearText()
{
}

// Changes the number used in printed headings; the log name keeps the ID passed to the last Reset.
void CVRDCaption708Window::SetWindowID(int32_t windowID)
{
    mWindowID = windowID;
}

// Visibility is part of the definition record, so a later SetDefinition overwrites what is set
// here. It works on an undefined window too.
void CVRDCaption708Window::SetVisible(bool visible)
{
    mDefinition.visible = visible;
}

bool CVRDCaption708Window::IsVisible() const
{
    return mDefinition.visible;
}

// A null pointer changes neither the record nor mDefined. Redefining a window that is already
// defined replaces the definition alone and keeps its attributes, pen settings and pen location.
void CVRDCaption708Window::SetDefinition(const WindowDefinition* definition)
{
    if (!definition)
        return;
    mDefinition = *definition;
    mDefined = true;
}

// Input that is null or arrives before a definition is dropped silently; the caller gets no result
// to test. The three pen setters below follow the same rule.
void CVRDCaption708Window::SetAttributes(const WindowAttributes* attributes)
{
    if (attributes && mDefined)
        mAttributes = *attributes;
}

void CVRDCaption708Window::SetPenAttributes(const PenAttributes* attributes)
{
    if (attributes && mDefined)
        mPenAttributes = *attributes;
}

void CVRDCaption708Window::SetPenLocation(const PenLocation* location)
{
    if (location && mDefined)
        mPenLocation = *location;
}

void CVRDCaption708Window::SetPenColor(const PenColor* color)
{
    if (color && mDefined)
        mPenColor = *color;
}

void CVRDCaption708Window::AddCharacter(int32_t, CharacterSet708)
{
}

void CVRDCaption708Window::EndOfText()
{
}

void CVRDCaption708Window::Backspace()
{
}

void CVRDCaption708Window::FormFeed()
{
}

void CVRDCaption708Window::CarriageReturn()
{
}

void CVRDCaption708Window::HorizontalCarriageReturn()
{
}

std::ostream& CVRDCaption708Window::Log() const
{
    return GetLogStreamForMask(kWindowTraceMask);
}

// With the name X, ID 2 and "Parameters:" the result is "## X:  Window [2] Parameters:", and a
// negative ID gives "## X:  Window Parameters:". Without the name, a negative ID leaves just the
// text passed in.
std::string CVRDCaption708Window::Header(int32_t id, const char* what, bool withName) const
{
    std::string text = withName ? "## " + GetName() + ":  " : std::string();
    if (id >= 0)
        text += "Window [" + std::to_string(id) + "] ";
    else if (withName)
        text += "Window ";
    return text + what;
}

void CVRDCaption708Window::PrintDefinition(const WindowDefinition* definition, int32_t windowID)
{
    if (!definition)
    {
        definition = &mDefinition;
        windowID = mWindowID;
    }
    const WindowDefinition& d = *definition;
    std::ostream& s = Log();
    // The flags are cast to int so that they print as 0 or 1 whatever the stream's boolalpha
    // setting. The counts are printed as stored; "(+1)" tells the reader to add one, so a row
    // count of 1 stands for two rows.
    s << Header(windowID, "Parameters:", true) << "\n"
      << "   visible   = " << int(d.visible) << "\n"
      << "   row lock  = " << int(d.rowLock) << "\n"
      << "   col lock  = " << int(d.colLock) << "\n"
      << "   priority  = " << d.priority << "\n"
      << "   rel pos   = " << int(d.relativePos) << "\n"
      << "   anchor V  = " << d.anchorV << "\n"
      << "   anchor H  = " << d.anchorH << "\n"
      << "   anchor pt = " << d.anchorPt << "\n"
      << "   row count = " << d.rowCount << " (+1)\n"
      << "   col count = " << d.colCount << " (+1)\n"
      << "   wnd style = " << d.windowStyleID << "\n"
      << "   pen style = " << d.penStyleID << std::endl;
}

void CVRDCaption708Window::PrintAttributes(const WindowAttributes* attributes, int32_t windowID)
{
    if (!attributes)
    {
        attributes = &mAttributes;
        windowID = mWindowID;
    }
    const WindowAttributes& a = *attributes;
    std::ostream& s = Log();
    // Unlike PrintDefinition, this heading leaves out the window's log name, so records from
    // several windows are told apart by the ID alone.
    s << (windowID >= 0 ? "Window [" + std::to_string(windowID) + "] Attributes:" : std::string("Window Attributes:"))
      << "\n"
      << "   fill opacity = " << a.fillColor.opacity << "\n"
      << "   fill r/g/b   = " << a.fillColor.red << "/" << a.fillColor.green << "/" << a.fillColor.blue << "\n"
      << "   border type  = " << a.borderType << "\n"
      << "   border r/g/b = " << a.borderColor.red << "/" << a.borderColor.green << "/" << a.borderColor.blue
      << "\n"
      << "   word wrap    = " << int(a.wordWrap) << "\n"
      << "   print dir    = " << a.printDirection << "\n"
      << "   scroll dir   = " << a.scrollDirection << "\n"
      << "   justify      = " << a.justify << "\n"
      << "   effect speed = " << a.effectSpeed << "\n"
      << "   effect dir   = " << a.effectDirection << "\n"
      << "   disp effect  = " << a.displayEffect << std::endl;
}

void CVRDCaption708Window::PrintPenAttributes(const PenAttributes* attributes, int32_t windowID)
{
    if (!attributes)
    {
        attributes = &mPenAttributes;
        windowID = mWindowID;
    }
    const PenAttributes& p = *attributes;
    std::ostream& s = Log();
    s << (windowID >= 0 ? "Window [" + std::to_string(windowID) + "] Pen Attributes:" : std::string("Pen Attributes:"))
      << "\n"
      << "   text tag   = " << p.textTag << "\n"
      << "   offset     = " << p.offset << "\n"
      << "   pen size   = " << p.penSize << "\n"
      << "   italics    = " << int(p.italics) << "\n"
      << "   underline  = " << int(p.underline) << "\n"
      << "   edge type  = " << p.edgeType << "\n"
      << "   font style = " << p.fontStyle << std::endl;
}

void CVRDCaption708Window::PrintPenLocation(const PenLocation* location, int32_t windowID)
{
    if (!location)
    {
        location = &mPenLocation;
        windowID = mWindowID;
    }
    std::ostream& s = Log();
    if (windowID >= 0)
        s << "Window [" << windowID << "] ";
    s << "Pen Location:  row=" << location->row << ", column=" << location->column << std::endl;
}

void CVRDCaption708Window::PrintPenColor(const PenColor* color, int32_t windowID)
{
    if (!color)
    {
        color = &mPenColor;
        windowID = mWindowID;
    }
    const PenColor& c = *color;
    std::ostream& s = Log();
    s << (windowID >= 0 ? "Window [" + std::to_string(windowID) + "] Pen Color:" : std::string("Pen Color:")) << "\n"
      << "   fg opacity = " << c.foreground.opacity << "\n"
      << "   fg r/g/b   = " << c.foreground.red << "/" << c.foreground.green << "/" << c.foreground.blue << "\n"
      << "   bg opacity = " << c.background.opacity << "\n"
      << "   bg r/g/b   = " << c.background.red << "/" << c.background.green << "/" << c.background.blue << "\n"
      << "   edge r/g/b = " << c.edge.red << "/" << c.edge.green << "/" << c.edge.blue << std::endl;
}
