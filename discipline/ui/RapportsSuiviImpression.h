#pragma once

#include "discipline/RapportsSuivi.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <memory>

class QTreeWidget;
class QWidget;
class TEcole;
class TEleve;
class TInfoApprentissage;
class TRapport;

// The "Suivi scolaire" history report: its template, and its data tree of
// one pupil (root named by the display name with NomEleve, Classe,
// DateNaissance, Sexe, Age; one child per history line, named by its
// identifier, with Date, Action, Detail).
QByteArray ModeleRapportSuivi();
void RemplitArbreHistoriqueSuivi(QTreeWidget *arbre, const TEleve &eleve,
                                 const QList<TLigneHistoriqueSuivi> &lignes);
// The builder over that tree, report name "Suivi scolaire", with the report
// variables ("AnneeScolaire=...", "NomEcole=...", "DateJour=...", "Titre=...").
std::unique_ptr<TRapport> ConstruitRapportSuivi(QTreeWidget *arbre, const TEleve &eleve,
                                                const QList<TLigneHistoriqueSuivi> &lignes,
                                                const QStringList &variables);

// The "Protocole des aménagements raisonnables": its template, and its data
// tree of one pupil (root named by the display name) with the pupil's, the
// first responsable's and the school's values, then ValeursProtocole of the
// learning-support record (null: no partner values, empty "Modalite").
QByteArray ModeleProtocoleSuivi();
QStringList ValeursEleveProtocole(TEleve &eleve);
void RemplitArbreProtocole(QTreeWidget *arbre, TEleve &eleve, const TInfoApprentissage *info);
// The builder over that tree, report name "Suivi scolaire", with the
// variables and the school's logo.
std::unique_ptr<TRapport> ConstruitRapportProtocole(QTreeWidget *arbre, TEleve &eleve,
                                                    const TInfoApprentissage *info,
                                                    const QStringList &variables);

// The print request (6026) of the follow-up window: "Veuillez sélectionner un
// élève au préalable." without a pupil, nothing for a teacher, else the offer
// of "Suivi scolaire" (0) and "Protocole des aménagements raisonnables" (1)
// sent by `expediteur` to every window. False when no offer went out.
bool OffreImpressionSuivi(QWidget *expediteur, const TEleve *eleve);

// The chosen report (6028): 0 the history, built from the year's entries and
// the pupil's log, 1 the protocol, previewed; other values do nothing. False
// when nothing was shown.
bool ImprimeRapportSuivi(int index, TEleve *eleve, TEcole *ecole);
