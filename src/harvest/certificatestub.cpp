#include "harvest/harvestwindows.h"

// Placeholders until the certificate windows exist.
namespace Harvest {
void openProducerInfo(QWidget *) {}
void issueCertificate(QWidget *, const QStringList &) {}
void openRegister(QWidget *) {}
} // namespace Harvest
