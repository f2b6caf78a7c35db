#pragma once
// Window controls as plain data: what a window model changes and a Qt window shows. Nothing here
// knows a widget.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// A window-system colour as 0xRRGGBB.
using Color = uint32_t;
constexpr Color ColorRed = 0xFF0000;
constexpr Color ColorGreen = 0x008000;
constexpr Color ColorGrey = 0x808080;
constexpr Color ColorWindowText = 0x000000;
constexpr Color ColorBlue = 0x0000FF;

struct LabelState {
    QString Caption;
    Color FontColor = ColorWindowText;
    bool Visible = true;
    bool Enabled = true;
    // The caption reports a problem with the choice rather than a name (a name may begin with "*").
    bool ShowsProblem = false;
};

struct ButtonState {
    QString Caption;
    bool Enabled = true;
    QString Hint;
};

struct CheckBoxState {
    QString Caption;
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
};

struct ComboBoxState {
    QString Text;
    QStringList Items;
    QList<int> ItemTags;  // a number remembered with each item (a history index)
    int ItemIndex = -1;
    bool Enabled = true;
};

// A file dialog that remembers where it opens and what it proposed or was given.
struct FileDialogState {
    QString InitialDir;
    QString FileName;
};

struct MemoState {
    QStringList Lines;
};
