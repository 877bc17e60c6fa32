#pragma once

#include "core/base/Exception.h"
#include "core/base/TDateTime.h"
#include "documents/ModelesCourrier.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

class TDatabase;
class TReportVariables;

// The meal settings of PARAM ("Paramètre des repas", general page) and the
// four meal letter templates of DOCUMENTS.

// How a setting's control shows and writes its value.
enum class TGenreParamRepas {
    Montant,    // decimal text, written with the decimal comma
    Entier,     // whole number of digits only
    CodeBorne,  // digits only, at least four, or empty
    Texte,      // written as typed
    TypeBanque, // the hidden edit behind the bank layout's combo box
    Heure,      // time picker, written "hh:mm:ss"
    Case,       // check box, "1" / "0"
    LimiteBorne // combo box of the kiosk limit, "1" to "3"
};

struct TParametreRepas
{
    const char *Code;
    const char *Controle; // the control's object name
    TGenreParamRepas Genre;
    const char *Libelle; // the control's caption, naming it in messages
    int Longueur = 0;    // the edit's maximum length, 0 for none
};
// The general page's settings in the order of its four groups; SYNCH_RPS,
// never shown, is not among them.
const QList<TParametreRepas> &ParametresRepas();
const TParametreRepas *ParametreRepas(const QString &code);

// Controls carry the 1-based position of their code in the code table.
int TagParamRepas(const QString &code);
// Empty for a tag outside the table.
QString CodeParamRepasParTag(int tag);

// The kiosk limit's entries ("1" is the first) and the bank layouts of
// REPA_TYP_B by index.
const QStringList &LimitesBorneRepas();
const QStringList &TypesBanqueRepas();

// The rows as stored; a code without a row is not in `Presents`.
struct TValeursParamRepas
{
    QHash<QString, QString> Valeurs;
    QSet<QString> Presents;
};
TValeursParamRepas LitParamRepas(TDatabase &db);

// What the page's controls show once loaded: edit texts (amounts and
// limits read back as numbers, the code without leading zeros), ticks,
// times and the combo boxes' entries (-1 none). A code without a row is
// left out of every map.
struct TAffichageParamRepas
{
    QHash<QString, QString> Textes;
    QHash<QString, bool> Cases;
    QHash<QString, TDateTime> Heures;
    QHash<QString, int> Listes; // the kiosk limits and REPA_TYP_B's combo box
};
TAffichageParamRepas AffichageParamRepas(const TValeursParamRepas &valeurs);

// What the page holds when saved, with the rows as they were read when it
// was loaded: the save is conditioned on them.
struct TSaisieParamRepas
{
    TValeursParamRepas Lus;
    QHash<QString, QString> Textes; // every edit, the hidden REPA_TYP_B one included
    QSet<QString> Modifies;         // the edits the user changed since loading
    QHash<QString, bool> Cases;
    QHash<QString, TDateTime> Heures;
    QHash<QString, int> Listes; // the kiosk limits' entries, -1 none
};

// A check of the save refused the page: the code of the control to focus.
class EParamRepasRefuse : public Exception
{
public:
    EParamRepasRefuse(const QString &code, const QString &message) : Exception(message), m_code(code) {}
    const QString &Code() const { return m_code; }

private:
    QString m_code;
};

extern const QString kParamRepasCodeChiffres;
extern const QString kParamRepasCodeQuatre;
extern const QString kParamRepasMontant;
extern const QString kParamRepasEntier;

struct TResultatParamRepas
{
    QStringList Ecrits;    // codes whose row now holds a new value, in order
    QStringList Absents;   // codes without a row: nothing written
    QString DebutHistoire; // SYNCH_RPS as written, empty when not
};

// The general page's save: every check in the page's order (the first
// failure raises EParamRepasRefuse, nothing written), then each value in its
// fixed form, in one transaction, each conditioned on the value read: an
// unchanged value is not written, an edit only when the user changed it, a
// missing row never created. Ticking the platform switch while the in-memory
// start of the balance history is 0 writes 1 September of ANNEE at 00:00:01
// into SYNCH_RPS. Once committed, the in-memory settings follow the page
// (CODE_BORNE not). EDroitRefuse without the meal module's change right;
// EDatabaseError of kind RowChanged naming the settings another workstation
// changed since they were read; nothing written on any error.
TResultatParamRepas EnregistreParamRepas(TDatabase &db, const TSaisieParamRepas &saisie);

// ---- Letter templates

// The four templates, their right and their conflict label
// (documents/ModelesCourrier).
const TDescriptionModelesCourrier &DescriptionLettresRepas();
using TModeleLettreRepas = TModeleCourrier;
// The chooser's entries: the fourth only for a school with a fundamental level.
QList<TModeleLettreRepas> ModelesLettreRepas(bool fondamental);

// The field inserter's (label, bracketed name) pairs of a template.
QList<QPair<QString, QString>> ChampsLettreRepas(const QString &code);

using TContenuLettreRepas = TContenuModeleCourrier;
inline TContenuLettreRepas LitLettreRepas(TDatabase &db, const QString &code)
{
    return LitModeleCourrier(db, code);
}
// EnregistreModeleCourrier with the meal module's description: the right of
// "Repas", a conflict naming "Lettre type".
bool EnregistreLettreRepas(TDatabase &db, const QString &code, const TContenuLettreRepas &affiche,
                           const QByteArray &contenu, bool adresse);

// The salutation of the address block: "Mademoiselle" for "F", else
// "Monsieur"; "Monsieur ou Madame" for a minor addressee ("0").
QString MonsieurOuMadameRepas(const QString &sexe, const QString &isMajeur);

// The preview's sample pupil: the values of its data node, COORDONNEE first;
// its salutation is MonsieurOuMadameRepas of its Sexe and IsMajeur.
QList<QPair<QString, QString>> ValeursApercuLettreRepas(bool adresse, TDateTime today);
inline constexpr const char *kCommunicationApercuRepas = "+++265/7270/19105+++";
// The transfer form's one-character boxes from the in-memory meal transfer
// settings and the sample, then the school's variables and DateJour.
void VariablesVirementApercuRepas(TReportVariables &variables, TDateTime today);
