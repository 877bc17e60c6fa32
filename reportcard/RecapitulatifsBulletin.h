#pragma once

#include "reportcard/ListesDeliberation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TBulletinEleveMatiere;
class TBulletinElevePeriode;
class TClasse;
class TCommentaire;
class TEleve;

// The recaps of the report-card window built from the remarks, chosen
// comments, competences and modules of several pupils' cards, without a
// window: one record a pupil, under it a subject or comment, under that a
// comment, competence or module. Pupils come as ELEVE_ID texts, classes as
// class keys; unknown ones, pupils without a card of the year and (walking
// classes) pupils who left are skipped. Cards are released as the walk goes,
// the displayed pupil's excepted. Records of pupils left without any child
// are dropped.

// Comments of the period of that number (of the earlier card of the year
// when the window shows it: its class and titulars those of that card's
// class definition); of the last graded period.
TListeDeliberation CommentairesPeriode(const TContexteListes &contexte, const QStringList &eleves,
                                       int periode, bool ancienBulletin = false);
TListeDeliberation CommentairesDernierePeriode(const TContexteListes &contexte, const QStringList &eleves);
// The formative road map: every line of the last graded period with its
// mark. A pupil without a card gets one (its own transaction), then it is
// released.
TListeDeliberation FeuilleDeRoute(const TContexteListes &contexte, const QStringList &eleves);
// The chosen comments of the last graded period by category; of every
// period with the periods that chose them ("P1".."P3", "EX1", "EX2").
// parClasse is told each class before its pupils are walked.
using TClasseParcourue = std::function<void(TClasse *)>;
TListeDeliberation CommentairesComplementaires(const TContexteListes &contexte, const QStringList &classes,
                                               const TClasseParcourue &parClasse = {});
TListeDeliberation RecapitulatifAnnuel(const TContexteListes &contexte, const QStringList &classes,
                                       const TClasseParcourue &parClasse = {});
// Kind 1: acquired and not acquired; kind 2: also "in progress".
TListeDeliberation RecapitulatifCompetences(const TContexteListes &contexte, const QStringList &eleves,
                                            int genre);
TListeDeliberation CommentairesModulaires(const TContexteListes &contexte, const QList<TEleve *> &eleves);
// The pupils of decision 3 or 30 with their postponed subjects.
TListeDeliberation ExamensSecondeSession(const TContexteListes &contexte, const QList<TEleve *> &eleves);

// The comments chosen in any line of the period, once each, in order.
void ListeCommentairesPeriode(TBulletinElevePeriode *periode, QList<TCommentaire *> &liste);
// The parent (category) of each comment that has one, once each.
void ListeCategoriesCommentaires(const QList<TCommentaire *> &commentaires, QList<TCommentaire *> &liste);
// The official labels of the period's lines that chose the comment, joined by ",".
QString CoursDuCommentaire(const TCommentaire *commentaire, TBulletinElevePeriode *periode);
// Each comment chosen in the period (in order of first appearance) with the
// lines that chose it, in line order.
struct TCommentaireChoisi
{
    TCommentaire *Commentaire = nullptr;
    QList<TBulletinEleveMatiere *> Lignes;
};
QList<TCommentaireChoisi> CommentairesChoisis(TBulletinElevePeriode *periode);
// The subject's official label (the line's label when it has none).
QString LibelleOfficielCours(const TBulletinEleveMatiere &ligne);
// "P" + each 0-based position joined by ", P", read as P1 to P3, EX1, EX2.
QString PeriodesRecapitulatif(const QList<int> &positions);
