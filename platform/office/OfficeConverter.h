#pragma once

#include <QString>

// LibreOffice, when the workstation has it, converts Word files: a .doc
// model to .docx before a merge, a merged .docx to PDF for the preview and
// for printing. The program is "soffice" found on the PATH; the environment
// variable QUIO_SOFFICE names another one (a full path).
QString OfficeConverterProgram();
bool OfficeConverterAvailable();

// Converts `input` into `outputFolder` to the format given as LibreOffice's
// filter extension ("pdf", "docx"). Returns the path of the file made, or
// the empty text with a French reason in `error`. The run uses a profile of
// its own, so that a LibreOffice the user has open is not disturbed; it is
// stopped after `timeoutMs`.
QString ConvertWithOffice(const QString &input, const QString &format, const QString &outputFolder,
                          QString *error = nullptr, int timeoutMs = 120000);
