#pragma once

#include "absences/ImpressionAbsences.h"

#include <QByteArray>
#include <memory>
#include <vector>

class TCompositeReport;
class TRapport2;

// The attendance registers of the absence grids, built by the report engine
// from the JSON templates of this folder: the newer register by columns, the
// older one by calendar day, the primary register with its totals (and the
// per-school variant with its annex), and the register of enrolled pupils.
// The builders return the report without showing it; the Print routines
// show it, or the French message when there is nothing to print.

// A template of this folder (":/absences/registres/<name>.json").
QByteArray ModeleRegistre(const QString &nom);
// The newer register's template for the columns a month fills.
QString NomModeleRegistre(int colonnes);

// The progress over the classes of a register: one window, made at the first
// class and freed at the last; nothing for a single class (0 of 0).
void ShowRegisterProgress(int position, int last, const QString &text);

struct TRegistreConstruit
{
    std::unique_ptr<TRapport2> Rapport; // null when nothing prints
    QString Message;                    // why, then
};

// The newer grid's register (its template chosen by the columns filled) or
// the older grid's, as the context's grid says; the month of `debut`, days
// after `maintenant` left empty.
TRegistreConstruit BuildAttendanceRegister(const TContexteImpressionAbsences &contexte,
                                           const QList<TClasse *> &classes, TDateTime debut,
                                           TDateTime maintenant);

// One report a class with data, in class order, and their composite; the
// variant adds each class's annex after it.
struct TRegistresPrimaires
{
    std::vector<std::unique_ptr<TRapport2>> Rapports;
    std::unique_ptr<TCompositeReport> Composite;
    bool IsEmpty() const { return Rapports.empty(); }
};
TRegistresPrimaires BuildPrimaryRegister(const TContexteImpressionAbsences &contexte,
                                         const QList<TClasse *> &classes, TDateTime debut,
                                         TDateTime maintenant, bool variante);

std::unique_ptr<TRapport2> BuildEnrolledRegister(TEcole &ecole, const QList<TClasse *> &classes,
                                                 TDateTime maintenant);

// Build, then preview, or "Aucune information à imprimer" (or the
// template's refusal) in a box.
void PrintAttendanceRegister(const TContexteImpressionAbsences &contexte, const QList<TClasse *> &classes,
                             TDateTime debut);
void PrintPrimaryRegister(const TContexteImpressionAbsences &contexte, const QList<TClasse *> &classes,
                          TDateTime debut);
void PrintRegisterVariant(const TContexteImpressionAbsences &contexte, const QList<TClasse *> &classes,
                          TDateTime debut);
void PrintEnrolledRegister(TEcole &ecole, const QList<TClasse *> &classes);

// The primary register's month with its article: "DE JANVIER", "D'AVRIL"...
QString MoisAvecArticle(int mois);
