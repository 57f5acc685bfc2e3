#include "labour/labourwindows.h"

// Replaced by the wages window.
void Labour::openWages(QWidget *) {}
