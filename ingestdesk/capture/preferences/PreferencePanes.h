// The panes of the preferences dialog, in list order: an id (kept as the
// list item's Qt::UserRole data), a name and the page of the stack.
#pragma once

struct PreferencePaneRow {
    int id;
    char name[32];
    int page;
};

namespace PreferencePanes {

constexpr int kCount = 4;
extern const PreferencePaneRow kRows[kCount];

}  // namespace PreferencePanes
