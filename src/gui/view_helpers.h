#pragma once
// Small pieces shared by the two windows: showing plain control data in widgets without running
// their handlers, a clickable label, a combo box that asks for its items before it opens, the
// designed fonts and the program's icon.

#include "run/form_controls.h"

#include <QComboBox>
#include <QLabel>
#include <functional>

class QAbstractButton;
class QCheckBox;
class QIcon;
class QPixmap;
class QPushButton;

// A label that reports a left click (the version label, the history link).
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// An editable drop-down list whose items are filled just before the list opens.
class DropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownComboBox(QWidget *parent = nullptr);
    std::function<void()> BeforePopup;

    void showPopup() override;
};

// The font a window was designed with when the system has it, else the system's UI font; at the
// designed size either way.
QFont DesignedFont(const QString &family, int points);

// Where a window goes on the screen: wanted holds the frame's position and the inner size, as a
// window's pos() and size() do. The size is no larger than the area leaves room for and no smaller
// than the minimum; the frame is then moved into the area as far as it fits.
QRect FitInto(const QRect &wanted, const QSize &minimum, const QMargins &frame, const QRect &area);

// These set a widget from its control data with the widget's signals blocked.
void ShowLabel(QLabel *label, const LabelState &state);
void ShowButton(QAbstractButton *button, const ButtonState &state, bool enabled);
void ShowCheckBox(QCheckBox *box, const CheckBoxState &state, bool enabled);
void ShowComboBox(QComboBox *box, const ComboBoxState &state, bool enabled);
void SetTextColor(QWidget *widget, Color color);
// Blue and underlined, as a web link.
void MakeLinkLabel(QLabel *label);

QColor ToQColor(Color color);

// The program's icon, drawn (the installed desktop icon is the same picture as SVG).
QPixmap ProgramPixmap(int size);
QIcon ProgramIcon();
