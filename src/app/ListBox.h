// ListBox: the list box LBfsu, a Qt list widget that the core fills through TListBox.
#pragma once

#include "TListBox.h"

#include <QListWidget>

class ListBox : public QListWidget, public TListBox, private TStrings {
public:
    // Every line is `item_height` pixels high.
    ListBox(QWidget* parent, int item_height);

    TStrings* Items() override { return this; }

private:
    void Clear() override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void Add(const std::wstring& line) override;
};
