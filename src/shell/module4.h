#pragma once

class QWidget;

// Proportional layout of resizable forms. SaveControlLayout remembers the form's size and writes each
// control's geometry into the control's "Tag" property as "Left Top Width Height " in twips (15 twips a
// pixel, each number followed by one space). ScaleControlLayout moves every control to its remembered
// geometry multiplied by the ratio of the form's current size to its remembered size.
//
// The remembered size is kept per form (properties "DesignScaleWidth" and "DesignScaleHeight" on the
// form), so a form never scales by another form's size. A form that has not saved its layout does not move
// its controls.
//
// The controls are the form's widgets placed by hand: its children and, inside a plain frame or group
// box, theirs. Widgets placed by a layout and the inner parts of composite widgets are left to Qt.
namespace Module4 {
void SaveControlLayout(QWidget *form);
void ScaleControlLayout(QWidget *form);

inline constexpr int TwipsPerPixel = 15;
} // namespace Module4
