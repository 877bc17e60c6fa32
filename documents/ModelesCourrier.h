#pragma once

#include "core/Droits.h"
#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class TDatabase;
class TReportVariables;

// The rich-text letter templates a module keeps in DOCUMENTS, one row a
// CODE_DOC with its RTF and whether the pupil's address prints: the fee
// letters and the meal letters, each module describing its own. Their tab
// is documents/ui/OngletModeleCourrier.

struct TModeleCourrier
{
    const char *Libelle; // UTF-8
    const char *Code;    // CODE_DOC
};

struct TContenuModeleCourrier
{
    bool Existe = false;
    QByteArray Contenu; // RTF
    bool Adresse = false;
};

// What one module's templates differ in.
struct TDescriptionModelesCourrier
{
    TDroitEcriture Droit;       // what a save needs
    const char *LibelleContenu; // UTF-8: names the text when another workstation changed it
    // Every template of the module: a row made by a save takes its label as
    // DESCRIPTION.
    QList<TModeleCourrier> Modeles;
};

TContenuModeleCourrier LitModeleCourrier(TDatabase &db, const QString &code);
// Writes CONTENU and FLG_ADRESSE, creating the row with its CODE_DOC when
// missing (true then), conditioned on `affiche`, the template as read when
// it was shown: EDatabaseError of kind RowChanged when another workstation
// changed, made or removed it meanwhile, nothing written. Raises
// EDroitRefuse without the module's right.
bool EnregistreModeleCourrier(TDatabase &db, const TDescriptionModelesCourrier &modeles, const QString &code,
                              const TContenuModeleCourrier &affiche, const QByteArray &contenu, bool adresse);

// The field inserter's entries of a fee or meal letter: the pupil, the
// responsable, the address, the year, the class, the communication and the
// school's account, then the module's own `suite`.
QList<QPair<QString, QString>> ChampsEleveCourrier(const QList<QPair<QString, QString>> &suite);

// The values of a preview's sample letter: COORDONNEE ("1" with the
// address), the class, the pupil and her father at Namur (names and both
// address forms), then the module's own `suite`.
QList<QPair<QString, QString>> ValeursEleveApercuCourrier(bool adresse, const QString &classe,
                                                          const QList<QPair<QString, QString>> &suite);

// The transfer form of a preview, from a module's transfer settings and its
// sample communication and amount.
struct TVirementApercu
{
    QString Compte;
    QString Bic;
    QString Nom;
    QString Adresse;
    QString CodePostal;
    QString Localite;
    QString Communication;
    QString Montant; // decimal-comma text; empty: the amount boxes blank
};
// One character a box (CB, BIC, NOM, 1ADRESSE, 2ADRESSE, COMMUNICATION, DATE
// of 1 January 2020, EURO), then the school's variables and DateJour (short
// form).
void VariablesVirementApercu(TReportVariables &variables, const TVirementApercu &virement, TDateTime today);
