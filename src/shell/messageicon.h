#pragma once

namespace Ui {

// Message icons by the program's own names: Exclamation is the warning triangle. Kept apart from the
// services so that descriptions naming an icon need not include them.
enum class Icon { None, Information, Exclamation, Question, Critical };

} // namespace Ui
