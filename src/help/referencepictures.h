#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// The pictures of the reference pages, drawn for this program. A page shows one with
// <img src="picture:NAME">.
namespace ReferencePictures {

// Names of the pictures there are.
QStringList names();
// The picture of that name; a null image for an unknown name.
QImage picture(const QString &name);

} // namespace ReferencePictures
