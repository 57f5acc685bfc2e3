#pragma once

#include <QString>
#include <functional>

class QWidget;

// The catalogue opens the statistics forms (frmFLTJB, frmNYTJB, frmQTTJB, frmSRTJB) through this
// registry, so that the statistics subsystem supplies them without the catalogue knowing their classes.
// The subsystem registers, once at start, a function that shows the named form modally over parent.
namespace StatisticsForms {

using Opener = std::function<void(const QString &formName, QWidget *parent)>;

// Replaces any opener registered before; an empty function removes it.
void registerOpener(Opener opener);

// Shows the named form through the registered opener. False, showing nothing, while none is registered.
bool open(const QString &formName, QWidget *parent);

} // namespace StatisticsForms
