// Shows the framework's dialogs as Qt widgets: the template is read back,
// each control becomes the matching widget, and user actions reach
// DialogBase::DialogProc as command, timer and hot-key messages.
#include "plugins/adobe/dialogs/QtDialogRunner.h"

#include "plugins/adobe/dialogs/DialogBase.h"
#include "plugins/adobe/dialogs/DialogTemplate.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns a dialog template into Qt widgets and carries messages both ways. Build reads the template
// item by item and connects the widgets a user can act on to Send, which calls the dialog's
// DialogProc; DialogProc in turn calls the runner's item functions, which find widgets by id in
// the FrameworkDialog. RunModal sends the init and activate messages before entering Qt's event
// loop, and EndModal or reject leaves it. Posted messages wait for the event loop, so an end asked
// for in a click handler is carried out after that handler returns.
constexpr uint32_t kDisabledStyle = 0x08000000, kVisibleStyle = 0x10000000, kReadOnlyStyle = 0x0800;
constexpr uint32_t kFontStyle = 0x40;
const char* const kDialogKey = "zavDialog";

// Combines two bytes, low one first; the caller must check that at + 1 is inside the buffer.
uint16_t Word(const uint8_t* b, uint32_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

// Reads a zero-terminated UTF-16 text and leaves the position just past the terminator. Answers
// false if the bytes run out first, which makes Build give up.
bool ReadWide(const uint8_t* b, uint32_t n, uint32_t* at, QString* out)
{
    out->clear();
    for (;;) {
        if (*at + 2 > n)
            return false;
        const uint16_t c = Word(b, *at);
        *at += 2;
        if (!c)
            return true;
        out->append(QChar(c));
    }
}

// The dialog window: closing it (Escape, the title bar) is the cancel
// command, and the window ends as closed by the system if the dialog keeps it.
class FrameworkDialog : public QDialog {
public:
    FrameworkDialog(DialogBase* dialog, QWidget* parent) : QDialog(parent), m_dialog(dialog) {}
    DialogBase* Owner() const { return m_dialog; }
    // Set by EndModal; tells RunModal not to enter the event loop and reject not to close twice.
    bool ended = false;
    std::map<int, QWidget*> items;
    std::map<unsigned, QTimer*> timers;
    std::map<int, QShortcut*> hotKeys;

    void reject() override
    {
        // Id 2 with code 0 is a cancel click. A dialog with no control of that id, such as the
        // deck one, ignores it, and done(0) closes the window instead, which DoModal reports as
        // false.
        DialogBase::StaticDialogProc(m_dialog, this, kDialogCommand, 2, 0);
        if (!ended && isVisible())
            done(0);
    }

private:
    DialogBase* m_dialog;
};

FrameworkDialog* AsDialog(void* window)
{
    // Goes through QDialog because some handles start out as QDialog pointers; QDialog must stay
    // the first base so that both kinds hold the same address.
    return static_cast<FrameworkDialog*>(static_cast<QDialog*>(window));
}

void Send(FrameworkDialog* d, unsigned message, uintptr_t wParam, intptr_t lParam = 0)
{
    DialogBase::StaticDialogProc(d->Owner(), d, message, wParam, lParam);
}

}  // namespace

// Answers the runner, or null when no widgets can be shown. A widget application made by the host
// is used as it is; a host with another kind of Qt application cannot get a second one, since Qt
// allows one per process. With none at all, a display is looked for before one is created.
QtDialogRunner* QtDialogRunner::Default()
{
    static QtDialogRunner runner;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return &runner;
    // One flag for both messages, so a host that keeps asking gets one line on stderr.
    static bool told = false;
    if (QCoreApplication::instance()) {
        if (!told)
            std::fprintf(stderr, "dialogs: the host runs no widget application; dialogs cannot be shown\n");
        told = true;
        return nullptr;
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // Checked first because QApplication aborts the process when it cannot connect to a display.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !(platform && *platform)) {
        if (!told)
            std::fprintf(stderr, "dialogs: no display (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM); "
                                 "dialogs cannot be shown\n");
        told = true;
        return nullptr;
    }
    // The host has no Qt of its own: one application for the process's life.
    static int argc = 1;
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static char name[] = "stillexport";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    return &runner;
}

QDialog* QtDialogRunner::Build(DialogBase& dialog, const DialogTemplate& tmpl, void*)
{
    const uint8_t* b = tmpl.Bytes();
    const uint32_t n = tmpl.Length();
    // 18 header bytes plus the menu and class words make 22, where the title starts.
    if (!b || n < 22)
        return nullptr;
    uint32_t style = 0;
    std::memcpy(&style, b, 4);
    const uint16_t count = Word(b, 8);
    uint32_t at = 22;
    QString title, face;
    if (!ReadWide(b, n, &at, &title))
        return nullptr;
    int points = 8;
    if (style & kFontStyle) {
        if (at + 2 > n)
            return nullptr;
        points = Word(b, at);
        at += 2;
        if (!ReadWide(b, n, &at, &face))
            return nullptr;
    }
    // The owner is the host's own window handle, not a widget: the dialog
    // stands over the active window instead.
    auto* d = new FrameworkDialog(&dialog, QApplication::activeWindow());
    d->setProperty(kDialogKey, true);
    d->setWindowTitle(title);
    QFont font = d->font();
    if (!face.isEmpty())
        font.setFamily(face);
    font.setPointSize(points > 0 ? points : 8);
    d->setFont(font);
    // Dialog units: a quarter of the average character width, an eighth of its height.
    const QFontMetrics metrics(font);
    const double ux = metrics.averageCharWidth() / 4.0, uy = metrics.height() / 8.0;
    // Rounds to the nearest pixel: with an average character width of 6, ux is 1.5 and 65 units
    // become 97.5, then 98.
    auto px = [](double v) { return int(v + 0.5); };
    d->setFixedSize(px(int16_t(Word(b, 14)) * ux), px(int16_t(Word(b, 16)) * uy));
    for (uint16_t i = 0; i < count; ++i) {
        // Items start on 4-byte boundaries: 30 becomes 32, and 32 stays.
        at = (at + 3) & ~3u;
        // 22 is the fixed part of an item, 18 bytes and the two class words; deleting d also
        // deletes the widgets made so far.
        if (at + 22 > n) {
            delete d;
            return nullptr;
        }
        uint32_t itemStyle = 0;
        std::memcpy(&itemStyle, b + at, 4);
        const QRect r(px(int16_t(Word(b, at + 8)) * ux), px(int16_t(Word(b, at + 10)) * uy),
                      px(int16_t(Word(b, at + 12)) * ux), px(int16_t(Word(b, at + 14)) * uy));
        const int id = Word(b, at + 16);
        // A class given by name rather than by number gives kind 0, which ends up as a label.
        const uint16_t kind = Word(b, at + 18) == 0xFFFF ? Word(b, at + 20) : 0;
        at += 22;
        QString text;
        if (!ReadWide(b, n, &at, &text) || at + 2 > n) {
            delete d;
            return nullptr;
        }
        at += 2;
        QWidget* w = nullptr;
        const uintptr_t plain = uintptr_t(id & 0xFFFF);
        switch (kind) {
        case 0x80: {
            // The low four bits hold the button type; DialogBase sends 2 for a check box and 0 for
            // a push button.
            const uint32_t type = itemStyle & 0xF;
            if (type == 2 || type == 3) {
                auto* c = new QCheckBox(text, d);
                QObject::connect(c, &QCheckBox::clicked, d, [d, plain] { Send(d, kDialogCommand, plain); });
                w = c;
            } else if (type == 4 || type == 9) {
                auto* c = new QRadioButton(text, d);
                QObject::connect(c, &QRadioButton::clicked, d, [d, plain] { Send(d, kDialogCommand, plain); });
                w = c;
            } else if (type == 7) {
                w = new QGroupBox(text, d);
            } else {
                auto* c = new QPushButton(text, d);
                // Qt makes push buttons in a dialog automatic defaults; this is switched off so
                // that Enter does not press a button of another type than 1.
                c->setAutoDefault(false);
                c->setDefault(type == 1);
                QObject::connect(c, &QPushButton::clicked, d, [d, plain] { Send(d, kDialogCommand, plain); });
                w = c;
            }
            break;
        }
        case 0x81: {
            auto* e = new QLineEdit(text, d);
            e->setReadOnly(itemStyle & kReadOnlyStyle);
            // textEdited fires for the user's typing and not for setText, so a refresh does not
            // come back as a command.
            QObject::connect(e, &QLineEdit::textEdited, d,
                             [d, plain] { Send(d, kDialogCommand, plain | uintptr_t(0x300) << 16); });
            w = e;
            break;
        }
        case 0x83: {
            auto* l = new QListWidget(d);
            // currentRowChanged also fires when code changes the row, so the list functions below
            // block signals.
            QObject::connect(l, &QListWidget::currentRowChanged, d,
                             [d, plain] { Send(d, kDialogCommand, plain | uintptr_t(1) << 16); });
            w = l;
            break;
        }
        case 0x85: {
            auto* c = new QComboBox(d);
            // The template's height includes the drop-down; the closed box is one line.
            QObject::connect(c, QOverload<int>::of(&QComboBox::activated), d,
                             [d, plain] { Send(d, kDialogCommand, plain | uintptr_t(1) << 16); });
            w = c;
            w->setGeometry(r.x(), r.y(), r.width(), w->sizeHint().height());
            break;
        }
        default: {
            auto* l = new QLabel(text, d);
            if ((itemStyle & 0x1F) == 7)
                l->setFrameStyle(QFrame::Box | QFrame::Plain);
            w = l;
            break;
        }
        }
        if (kind != 0x85)
            w->setGeometry(r);
        // Templates are measured for the narrow Windows dialog font; a check
        // box or radio button whose text needs more room grows to the right,
        // up to the dialog's edge, instead of cutting the text.
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            const int wanted = std::min(w->sizeHint().width(), d->width() - r.x());
            if (wanted > r.width())
                w->resize(wanted, r.height());
        }
        w->setEnabled(!(itemStyle & kDisabledStyle));
        w->setVisible(itemStyle & kVisibleStyle);
        // Labels and frames share the id 0xFFFF and are left out, so HasItem answers false for
        // them.
        if (id != 0xFFFF)
            d->items[id] = w;
    }
    return d;
}

int QtDialogRunner::RunModal(DialogBase& dialog, const DialogTemplate& tmpl, void* owner)
{
    QDialog* d = Build(dialog, tmpl, owner);
    if (!d)
        return -1;
    auto* f = static_cast<FrameworkDialog*>(d);
    // Sent before the window is shown: this first message gives the dialog its window handle and
    // fills the widgets.
    Send(f, kDialogInit, 0, intptr_t(&dialog));
    Send(f, kDialogActivate, 1);
    // If the dialog was ended during those messages, exec would show it again and wait, so its
    // result is taken at once.
    const int code = f->ended ? f->result() : d->exec();
    delete d;
    return code;
}

void* QtDialogRunner::CreateModeless(DialogBase& dialog, const DialogTemplate& tmpl, void* owner)
{
    QDialog* d = Build(dialog, tmpl, owner);
    if (!d)
        return nullptr;
    Send(static_cast<FrameworkDialog*>(d), kDialogInit, 0, intptr_t(&dialog));
    d->show();
    return d;
}

void QtDialogRunner::DestroyModeless(void* window)
{
    // Deferred because DialogProc calls this while it is still handling a message of the same
    // window.
    if (window)
        static_cast<QDialog*>(window)->deleteLater();
}

void QtDialogRunner::EndModal(void* window, int code)
{
    if (!window)
        return;
    FrameworkDialog* d = AsDialog(window);
    d->ended = true;
    d->setResult(code);
    d->done(code);
}

void QtDialogRunner::Post(void* window, unsigned message, uintptr_t wParam)
{
    if (!window)
        return;
    QPointer<QDialog> alive(static_cast<QDialog*>(window));
    // The dialog is the timer's context, so a message still waiting when the window is deleted is
    // dropped.
    QTimer::singleShot(0, alive.data(), [alive, message, wParam] {
        if (alive)
            Send(AsDialog(alive.data()), message, wParam);
    });
}

QWidget* QtDialogRunner::Item(void* window, int id)
{
    if (!window)
        return nullptr;
    auto& items = AsDialog(window)->items;
    const auto it = items.find(id);
    return it == items.end() ? nullptr : it->second;
}

bool QtDialogRunner::HasItem(void* window, int id)
{
    return Item(window, id) != nullptr;
}

void QtDialogRunner::SetItemText(void* window, int id, const std::string& text)
{
    QWidget* w = Item(window, id);
    const QString t = QString::fromStdString(text);
    // An unknown id gives a null widget; the blocker and the casts accept null, so the call has no
    // effect.
    const QSignalBlocker quiet(w);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
}

std::string QtDialogRunner::GetItemText(void* window, int id)
{
    QWidget* w = Item(window, id);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text().toStdString();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText().toStdString();
    return {};
}

void QtDialogRunner::ResetList(void* window, int id)
{
    QWidget* w = Item(window, id);
    const QSignalBlocker quiet(w);
    if (auto* c = qobject_cast<QComboBox*>(w))
        c->clear();
    else if (auto* l = qobject_cast<QListWidget*>(w))
        l->clear();
}

void QtDialogRunner::AddListItem(void* window, int id, const std::string& text)
{
    QWidget* w = Item(window, id);
    const QSignalBlocker quiet(w);
    if (auto* c = qobject_cast<QComboBox*>(w))
        c->addItem(QString::fromStdString(text));
    else if (auto* l = qobject_cast<QListWidget*>(w))
        l->addItem(QString::fromStdString(text));
}

// A row outside the list clears the selection, so a stored board number with no matching board
// shows an empty box.
void QtDialogRunner::SetListSelection(void* window, int id, int item)
{
    QWidget* w = Item(window, id);
    const QSignalBlocker quiet(w);
    if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentIndex(item >= 0 && item < c->count() ? item : -1);
    else if (auto* l = qobject_cast<QListWidget*>(w))
        l->setCurrentRow(item >= 0 && item < l->count() ? item : -1);
}

int QtDialogRunner::GetListSelection(void* window, int id)
{
    QWidget* w = Item(window, id);
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentIndex();
    if (auto* l = qobject_cast<QListWidget*>(w))
        return l->currentRow();
    return -1;
}

void QtDialogRunner::SetCheck(void* window, int id, bool checked)
{
    if (auto* b = qobject_cast<QAbstractButton*>(Item(window, id))) {
        const QSignalBlocker quiet(b);
        b->setChecked(checked);
    }
}

void QtDialogRunner::SetItemState(void* window, int id, int state)
{
    // 0 shown, 2 shown but disabled, anything else hidden (as the template's styles).
    if (QWidget* w = Item(window, id)) {
        w->setVisible(state == 0 || state == 2);
        w->setEnabled(state == 0);
    }
}

bool QtDialogRunner::SetTimer(void* window, unsigned id, unsigned milliseconds)
{
    if (!window)
        return false;
    FrameworkDialog* d = AsDialog(window);
    // A reference into the map, so a new timer is stored under its id; an existing one is
    // restarted with the new period and not connected twice.
    QTimer*& t = d->timers[id];
    if (!t) {
        t = new QTimer(d);
        QObject::connect(t, &QTimer::timeout, d, [d, id] { Send(d, kDialogTimer, id); });
    }
    t->start(int(milliseconds));
    return true;
}

void QtDialogRunner::KillTimer(void* window, unsigned id)
{
    if (!window)
        return;
    auto& timers = AsDialog(window)->timers;
    const auto it = timers.find(id);
    if (it != timers.end())
        it->second->stop();
}

bool QtDialogRunner::RegisterHotKey(void* window, int id, unsigned virtualKey)
{
    if (!window)
        return false;
    FrameworkDialog* d = AsDialog(window);
    // Letters and digits have the same codes as Qt's keys.
    auto* s = new QShortcut(QKeySequence(int(virtualKey)), d);
    s->setContext(Qt::WindowShortcut);
    QObject::connect(s, &QShortcut::activated, d,
                     [d, virtualKey] { Send(d, kDialogHotKey, 0, intptr_t(virtualKey) << 16); });
    // A new id gives null here, and deleting null does nothing; an old shortcut is removed before
    // its pointer is overwritten.
    delete d->hotKeys[id];
    d->hotKeys[id] = s;
    return true;
}

void QtDialogRunner::UnregisterHotKey(void* window, int id)
{
    if (!window)
        return;
    auto& keys = AsDialog(window)->hotKeys;
    const auto it = keys.find(id);
    if (it != keys.end()) {
        delete it->second;
        keys.erase(it);
    }
}

void QtDialogRunner::Message(void*, const std::string& text)
{
    QMessageBox::information(QApplication::activeModalWidget(), QString(), QString::fromStdString(text));
}
