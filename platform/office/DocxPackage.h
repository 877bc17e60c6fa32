#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// An Office Open XML file (.docx, .xlsx...) is a zip of parts. The package
// keeps every part in memory, in the archive's order, so that a document
// read and written again keeps the parts nobody touched byte for byte.
struct TZipPackage
{
    std::vector<std::pair<QString, QByteArray>> Parts;

    // Null when the package has no such part (names compare exactly).
    const QByteArray *Part(const QString &name) const;
    QByteArray *Part(const QString &name);
    // Replaces the part's bytes, or adds the part at the end.
    void SetPart(const QString &name, const QByteArray &bytes);
    bool HasPart(const QString &name) const { return Part(name) != nullptr; }
    // The first XML part that declares a document type, empty when none: a
    // package from outside with one is refused before any part is read.
    QString XmlPartWithDtd() const;
};

// Reads a zip held in memory. On failure (not a zip, a damaged entry) the
// result is empty and `error`, when given, holds a French reason.
std::optional<TZipPackage> ReadZipPackage(const QByteArray &zip, QString *error = nullptr);

// Writes the parts, deflated, in their order. Empty on failure (`error`).
QByteArray WriteZipPackage(const TZipPackage &package, QString *error = nullptr);

// True when the bytes start as a zip archive does ("PK\3\4").
bool LooksLikeZip(const QByteArray &bytes);
// True when the bytes start as a Word 97-2003 (OLE compound) file does.
bool LooksLikeOleCompound(const QByteArray &bytes);
