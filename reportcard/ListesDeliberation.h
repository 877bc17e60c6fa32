#pragma once

#include "reportcard/DocumentsDeliberation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TClasse;
class TEleve;

// The class council's lists of the deliberation view, built without a
// window: the failure lists, the preparatory and official registers, the
// honour lists by class and by year and the condensed results list. Each
// gives the records of its list report (three levels at most) or the box to
// show instead of printing.

// How a print ends when it prints nothing.
enum class TBoiteListe {
    Aucune,        // the report is printed
    Avertissement, // a warning box
    Information,   // an information box
    Message        // a plain message box
};

struct TListeDeliberation : TDocumentDeliberation
{
    TBoiteListe Boite = TBoiteListe::Aucune;
    QString Texte; // the box's text

    bool Imprime() const { return Boite == TBoiteListe::Aucune; }
    // Sets the box; the records are dropped.
    void Refuse(TBoiteListe boite, const QString &texte);
};

struct TContexteListes : TContexteDocuments
{
    // The progress window: position (from 1), last position, text.
    std::function<void(int, int, const QString &)> Progression;
    // The module grid's colour of a percentage (foreground or background),
    // for the configured schools' modular comments; none: no colour.
    std::function<int(const QString &pourcentage, bool daltonien, bool fond)> CouleurModule;
};

inline const QString MessageSelectionClasses =
    QStringLiteral("Veuillez sélectionner une ou plusieurs classes");
inline const QString MessageAucunEleve = QStringLiteral("Aucun élève concerné n'a été trouvé");
inline const QString MessageAucuneInformation = QStringLiteral("Aucune information à imprimer");
inline const QString MessageRienAImprimer = QStringLiteral("Il n'y a aucune information à imprimer");

// ------------------------------------------------------------ tables

// `LevelLabels`: "1re année" .. "7e année"; empty otherwise.
QString LevelLabel(int niveau);
// `TypeAbbreviations`, `PalmaresTypeLabels` by teaching type.
QString TypeAbbreviation(int typeEnseignement);
QString PalmaresTypeLabel(int typeEnseignement);
// `ResultAbbreviations`, `ResultLegends` by decision code.
QString ResultAbbreviation(int code);
QString ResultLegend(int code);
// `ResultLabelsShort`: "M"/"G" masculine, "F" feminine, empty otherwise.
QString ResultLabelShort(int code, const QString &sexe);
// The honour lists' group of a decision code: key and heading; false for a
// code without group (12, 17, 30 and those out of range).
bool GroupePalmares(int code, bool parNiveau, QString &cle, QString &titre);
// Upper-cased for a to z only; accented letters stay as they are.
QString MajusculesAZ(const QString &texte);
// The percentage in general format, 3 significant digits, then "%".
QString TextePourcentage(double pourcentage);

// The short class name of the honour list by year.
QString ClasseCourte(const TClasse &classe);
// For each code 1 to 30 of the set in ascending order: abbreviation, " = ",
// legend, CR LF.
QString LegendeResultats(const QList<int> &codes);
// Honour lists' order: the French collation, letter case breaking ties.
bool AvantPalmares(const QString &a, const QString &b);

// ------------------------------------------------------------ lists

// First list: annual percentage below 49.95 %. Second: from 49.95 % (where
// the percentage prints as 50 %) with more than 70 % of the hours failed.
TListeDeliberation ListeEchecAnnuel(const TContexteListes &contexte, const QList<TClasse *> &classes,
                                    const QList<TEleve *> &eleves);
TListeDeliberation ListeEchec70PourcentHeures(const TContexteListes &contexte,
                                              const QList<TClasse *> &classes, const QList<TEleve *> &eleves);
TListeDeliberation RegistrePreparatoire(const TContexteListes &contexte, const QList<TClasse *> &classes,
                                        const QList<TEleve *> &eleves);
TListeDeliberation PalmaresParClasse(const TContexteListes &contexte, const QList<TClasse *> &classes,
                                     const QList<TEleve *> &eleves);
TListeDeliberation PalmaresParNiveau(const TContexteListes &contexte, const QList<TClasse *> &classes,
                                     const QList<TEleve *> &eleves);
TListeDeliberation RegistreOfficiel(const TContexteListes &contexte, const QList<TClasse *> &classes,
                                    const QList<TEleve *> &eleves);
// Pairs of classes side by side; both columns take the same pupils (not
// left, decided in the session, selected) and the same remarks, and a pair
// longer than a page continues on further pair records.
inline constexpr int LignesParPageCondensee = 51;
TListeDeliberation ListeResultatsCondensee(const TContexteListes &contexte, const QList<TClasse *> &classes,
                                           const QList<TEleve *> &eleves,
                                           int lignesParPage = LignesParPageCondensee);
