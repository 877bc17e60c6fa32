#pragma once

#include "core/base/TDateTime.h"
#include "documents/ModelesCourrier.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

class TCategorieFrais;
class TCategoriesFrais;
class TDatabase;
class TReportVariables;

// The fee module's own settings of PARAM ("Paramètre des frais"): the
// transfer form, the payment delay, the bank layout, the provision, the
// library link and the platform switch; the six letter templates of
// DOCUMENTS; the category rules.

// One setting of the first tab. Check boxes hold "1" or "0".
struct TParametreFrais
{
    const char *Code;
    bool Case = false;
    int Longueur = 0;        // the box's maximum length, 0 for none
    const char *Defaut = ""; // shown when the row is missing
};
const QList<TParametreFrais> &ParametresFrais();

// The settings as stored, or their shown default when their row is missing.
struct TValeursParametresFrais
{
    QHash<QString, QString> Valeurs;
    QSet<QString> Presents; // the codes that have a row
    QString Valeur(const QString &code) const { return Valeurs.value(code); }
    bool Coche(const QString &code) const { return Valeurs.value(code) == QLatin1String("1"); }
};
TValeursParametresFrais LitParametresFrais(TDatabase &db);

// What the first tab holds when saved: the edit boxes' texts, which of them
// the user changed since loading, and the check boxes; with the settings as
// they were read when the tab was loaded, which each write is conditioned on.
struct TSaisieParametresFrais
{
    TValeursParametresFrais Affiches;
    QHash<QString, QString> Textes;
    QSet<QString> Modifies;
    bool Provision = false;
    bool Bibliotheque = false;
    bool SynchroFrais = false;
};

struct TResultatParametresFrais
{
    QStringList Ecrits; // codes written, in order
    QStringList Crees;  // of them, the rows created
    // Provision on without an amount: nothing of the provision written,
    // the box to be unticked and the user warned.
    bool ProvisionRefusee = false;
    // The amount box afterwards ("0" once the provision is off).
    QString MontantProvision;
};

extern const QString kProvisionSansMontant;

// The first tab's save: the changed boxes, the two check boxes, the
// provision (its amount "0" when off; refused without an amount) and the
// book-sale category when changed, in one transaction; a missing row is
// created. Once committed, the in-memory settings follow (FLG_FRAIS not:
// it is read again at the next start). Raises EDroitRefuse without the
// fee module's change right, and EDatabaseError of kind RowChanged naming
// the settings another workstation changed since `Affiches` was read
// (a row made or removed meanwhile included); nothing is written on error.
TResultatParametresFrais EnregistreParametresFrais(TDatabase &db, const TSaisieParametresFrais &saisie);

// Bank statement layouts of TYPE_BANK, by index.
const QStringList &TypesComptesBancaires();

// ---- Letter templates

// The six templates, their right and their conflict label
// (documents/ModelesCourrier).
const TDescriptionModelesCourrier &DescriptionModelesCourrierFrais();

using TContenuModeleFrais = TContenuModeleCourrier;
inline TContenuModeleFrais LitModeleCourrierFrais(TDatabase &db, const QString &code)
{
    return LitModeleCourrier(db, code);
}
// EnregistreModeleCourrier with the fee module's description: the right of
// "Frais Scolaire", a conflict naming "Modèle de courrier".
bool EnregistreModeleCourrierFrais(TDatabase &db, const QString &code, const TContenuModeleFrais &affiche,
                                   const QByteArray &contenu, bool adresse);

// The field inserter's labels with the bracketed names they insert.
const QList<QPair<QString, QString>> &ChampsCourrierFrais();

// The preview's sample letter (index of the description's templates): the values
// of its data node, COORDONNEE first.
QList<QPair<QString, QString>> ValeursApercuCourrierFrais(int index, bool adresse, TDateTime today);
// The sample's structured communication and amount.
QString CommunicationApercuFrais();
inline constexpr const char *kMontantApercuFrais = "50";
// The transfer-form boxes from the in-memory transfer settings and the
// sample, then the school's variables and DateJour (short form).
void VariablesVirementApercuFrais(TReportVariables &variables, TDateTime today);

// ---- Categories

extern const QString kCategorieEnDouble;
extern const QString kCategorieUtilisee;
// Whether another category than `editee` has the label, compared upper-cased
// and trimmed.
bool CategorieEnDouble(const TCategoriesFrais &categories, const QString &libelle,
                       const TCategorieFrais *editee);
// Whether a fee of any year names the category.
bool CategorieUtilisee(TDatabase &db, int categorieId);
