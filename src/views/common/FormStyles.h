// The named widget style sheets that several view forms share, each written once.
//
// A form names the style a widget carries with the dynamic property "formStyle" (set in the
// .ui file, e.g. formStyle = "iconButton"); after setupUi the view calls applyFormStyles(),
// which gives every such widget the named text as its own style sheet, on top of the
// application-wide one. So a form keeps saying which widget looks how, and the texts live here
// only. A style name that is not known here leaves the widget's style sheet as it was and is
// reported on the debug output.
#pragma once

#include <QString>

class QWidget;

namespace formstyles {

enum class Style {
    Tab,             // the page container: white tabs on blue, the selected one darker and bold
    IconButton,      // 30 x 30 buttons that show only an icon
    GroupBox,        // thin blue rounded frame with the title on it
    PushButton,      // blue rounded text buttons, grey when disabled
    PlainPushButton, // the same with the Latin font name, and blue also when disabled
    CheckBox,        // 20-pixel indicator images; a disabled box shows the disabled image
    PlainCheckBox,   // the same images, a disabled box included
    RedCheckBox,     // CheckBox with red text
    SpinBox,         // blue-framed integer field, grey when disabled
    DoubleSpinBox,   // blue-framed decimal field
    Table,           // table with blue header line, white cells, check images and wide scroll bars
};

// The property a form sets on a widget to name its style.
extern const char* const StyleProperty; // "formStyle"

// The style sheet text of a style.
QString styleSheet(Style style);
// The name a form uses for a style ("tab", "iconButton", "groupBox", "pushButton",
// "plainPushButton", "checkBox", "plainCheckBox", "redCheckBox", "spinBox", "doubleSpinBox",
// "table").
QString styleName(Style style);
// The style of a name; false when the name is none of the above.
bool styleFromName(const QString& name, Style* style);

// Gives every widget under `root` (root included) that names a style its style sheet. Returns the
// number of widgets styled.
int applyFormStyles(QWidget* root);

} // namespace formstyles
