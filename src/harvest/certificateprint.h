#pragma once

#include <functional>

#include "harvest/certificates.h"

#include <QList>
#include <QPageLayout>
#include <QString>
#include <QVector>
#include <optional>

class QPagedPaintDevice;
class QWidget;

// The printed certificate, drawn in one place for the preview, the printer, the PDF file and the tests.
// Each certificate prints in two parts (一式两联) that both carry its number: the buyer's part (购货方留存,
// with the QR code) and the counterfoil (存根, with the weight taken from each lot and who issued it).
// A part is PartWidth × PartHeight millimetres. On a page about that size each part is a page of its own;
// on a page that holds two parts side by side (A4) each certificate is a row of both parts, as many rows
// to a sheet as fit. Any other page takes one part a page, scaled to fit.
namespace CertificatePrint {

inline constexpr double PartWidth = 100;  // mm
inline constexpr double PartHeight = 75;

enum class Paper {
    Certificate, // a certificate-sized page, one part a page
    A4Sheet,     // A4 portrait, several certificates a sheet
};
QString paperCaption(Paper paper);
QPageLayout pageLayout(Paper paper);

// Draws the certificates onto a device whose page is already laid out; reprint marks every part "补打"
// with the count of reprints. Returns the pages drawn, 0 when the device could not be painted on.
int render(QPagedPaintDevice &device, const QList<Certificates::Certificate> &certificates, bool reprint);

// Writes them as a PDF file on the paper's page (written beside the path and renamed into place when
// complete). Returns the failure's description, or an empty text.
QString writePdf(const QString &path, const QList<Certificates::Certificate> &certificates, Paper paper, bool reprint);

// Shows them in the report preview (print, page setup, PDF) on the paper's page.
// produced: called each time the certificates shown were printed or saved as PDF.
void preview(QWidget *parent, const QList<Certificates::Certificate> &certificates, Paper paper, bool reprint,
             std::function<void()> produced = {});

// A QR code's modules, width × width, row after row, true where dark; nothing when the text is too long
// for any QR code.
struct QrCode {
    int width = 0;
    QVector<bool> dark;
};
std::optional<QrCode> qrCode(const QString &text);

} // namespace CertificatePrint
