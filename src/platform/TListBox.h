// The list box as the core sees it: a Qt-free interface with only what filling a list needs.
// The window adapts its real list box to it; tests use a recording one. No Qt here.
#pragma once

#include <string>

// The item lines of a list box.
class TStrings {
public:
    virtual ~TStrings() = default;

    virtual void Clear() = 0;
    // Between BeginUpdate and EndUpdate the control does not redraw; it redraws once at the end.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Appends one line.
    virtual void Add(const std::wstring& line) = 0;
};

class TListBox {
public:
    virtual ~TListBox() = default;

    virtual TStrings* Items() = 0;
};
