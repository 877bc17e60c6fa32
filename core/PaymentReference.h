#pragma once

#include <QString>

class TReportVariables;

// The structured communication of a Belgian transfer for a fee and a person:
// "+++ddd/dddd/ddddd+++", the fee and the person on five digits each and the
// modulo-97 check of those ten. Empty for a person of 0 or less, and, after
// an error box, for an identifier of six digits or more.
QString GetCommunicationStructuree(int fraisId, int personneId);

// The number, "-" and its modulo-97 check (97 for a remainder of 0) when it
// reads as a non-zero 32-bit integer; otherwise the text unchanged.
QString AppendMod97Check(const QString &numero);

// One variable per box of a transfer form: prefix1 .. prefixN receive the
// characters of the amount in cents, right-aligned on `width` boxes (spaces
// before). The amount is a decimal-comma text rounded to the cent and to
// eight significant digits; a text that is no number raises EConvertError.
void SetAmountDigitVariables(const QString &prefix, const QString &montant, int width,
                             TReportVariables &variables);
// prefix1 .. prefixN receive the characters of the text, a space past its end.
void SetTextCharVariables(const QString &prefix, const QString &valeur, int width, TReportVariables &variables);
