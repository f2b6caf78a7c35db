/*
 * Widget helpers shared by the windows: a label that reports left clicks, an editable combo box
 * that runs a callback before its list opens, font, colour and geometry helpers, and the Show
 * functions that copy a model's control state into a widget. The button, check box and combo box
 * Show functions block the widget's signals and skip setters whose value already matches, so a
 * refresh does not fire the windows' handlers again or disturb text being typed. ProgramPixmap
 * draws the program's picture, which ProgramIcon gathers at several sizes.
 */
#include "gui/view_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSignalBlocker>

#include <algorithm>

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left release inside the label counts, so pressing and then dragging off it cancels
    // the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

DropDownComboBox::DropDownComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    // The window's model decides what the list holds; Qt must not add typed texts or complete them.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(15);
}

void DropDownComboBox::showPopup()
{
    // Unset, the list opens as it is.
    if (BeforePopup)
        BeforePopup();
    QComboBox::showPopup();
}

QFont DesignedFont(const QString &family, int points)
{
    QFont font = QApplication::font();
    // Falls back to the application font's family when the wanted one is not installed; the size
    // is set either way.
    if (QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        font.setFamily(family);
    font.setPointSize(points);
    return font;
}

QRect FitInto(const QRect &wanted, const QSize &minimum, const QMargins &frame, const QRect &area)
{
    // The size is capped at the area less the frame, then raised to the minimum, so the minimum
    // wins on a small screen.
    const QSize size = wanted.size().boundedTo(area.size().shrunkBy(frame)).expandedTo(minimum);
    const QSize outer = size.grownBy(frame);
    // A frame larger than the area keeps its top left corner in view.
    const int left = std::max(area.left(), std::min(wanted.left(), area.right() + 1 - outer.width()));
    const int top = std::max(area.top(), std::min(wanted.top(), area.bottom() + 1 - outer.height()));
    // Returned in the same form as wanted: the frame's top left with the inner size.
    return QRect(QPoint(left, top), size);
}

QColor ToQColor(Color color)
{
    // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; 0x336699 gives (0x33, 0x66,
    // 0x99).
    return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

void SetTextColor(QWidget *widget, Color color)
{
    QPalette palette = widget->palette();
    const QColor c = ToQColor(color);
    // An unchanged colour skips setPalette.
    if (palette.color(QPalette::Active, QPalette::WindowText) == c)
        return;
    // The disabled group keeps the style's grey, as a disabled label should look.
    palette.setColor(QPalette::Active, QPalette::WindowText, c);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, c);
    widget->setPalette(palette);
}

void MakeLinkLabel(QLabel *label)
{
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    SetTextColor(label, ColorBlue);
}

void ShowLabel(QLabel *label, const LabelState &state)
{
    if (label->text() != state.Caption)
        label->setText(state.Caption);
    SetTextColor(label, state.FontColor);
    label->setEnabled(state.Enabled);
    label->setVisible(state.Visible);
}

void ShowButton(QAbstractButton *button, const ButtonState &state, bool enabled)
{
    // Blocked, so the program's own changes never reach the click handlers.
    const QSignalBlocker block(button);
    if (button->text() != state.Caption)
        button->setText(state.Caption);
    button->setToolTip(state.Hint);
    button->setEnabled(enabled);
}

void ShowCheckBox(QCheckBox *box, const CheckBoxState &state, bool enabled)
{
    const QSignalBlocker block(box);
    if (box->text() != state.Caption)
        box->setText(state.Caption);
    box->setChecked(state.Checked);
    box->setEnabled(enabled);
    box->setVisible(state.Visible);
}

void ShowComboBox(QComboBox *box, const ComboBoxState &state, bool enabled)
{
    const QSignalBlocker block(box);
    QStringList items;
    items.reserve(box->count());
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    // The list is rebuilt only when its texts differ; clearing resets the index, which is set
    // again below.
    if (items != state.Items) {
        box->clear();
        box->addItems(state.Items);
    }
    if (box->currentIndex() != state.ItemIndex)
        box->setCurrentIndex(state.ItemIndex);
    // Only a real change touches the edit line, so that typing keeps its cursor.
    if (box->isEditable() && box->lineEdit()->text() != state.Text) {
        box->lineEdit()->setText(state.Text);
        // A long name set by the program shows its start, as a name is read; typing keeps its place.
        if (!box->lineEdit()->hasFocus())
            box->lineEdit()->setCursorPosition(0);
    }
    box->setEnabled(enabled);
}

QPixmap ProgramPixmap(int size)
{
    // Three chromosome bars that share one stretch: the picture of a triangulated segment.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn in a 48-unit space scaled to the size, so every size shows the same shapes.
    p.scale(size / 48.0, size / 48.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x3a, 0x5f));
    p.drawRoundedRect(QRectF(1, 1, 46, 46), 8, 8);
    p.setBrush(QColor(0x3d, 0x5a, 0x80));
    p.drawRect(QRectF(20, 6, 12, 36));
    const struct {
        double left, right;
        QColor colour;
    } bars[] = {{7, 41, QColor(0x4f, 0xc3, 0xf7)}, {12, 37, QColor(0xff, 0xb7, 0x4d)}, {5, 33, QColor(0x81, 0xc7, 0x84)}};
    // Bars start at y 10, 21 and 32, each 7 units tall, leaving 4 units between them.
    double y = 10;
    for (const auto &bar : bars) {
        p.setBrush(bar.colour);
        p.drawRoundedRect(QRectF(bar.left, y, bar.right - bar.left, 7), 3.5, 3.5);
        y += 11;
    }
    // The translucent white strip marks columns 20 to 32, where all three bars overlap.
    p.setBrush(QColor(0xff, 0xff, 0xff, 110));
    p.drawRect(QRectF(20, 8, 12, 32));
    return pixmap;
}

QIcon ProgramIcon()
{
    QIcon icon;
    // Several sizes, so Qt can pick the nearest one without scaling a single picture.
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(ProgramPixmap(size));
    return icon;
}
