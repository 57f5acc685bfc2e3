#include "entry/entryforms.h"

void showEntryForm(Kind, QWidget *)
{
}
