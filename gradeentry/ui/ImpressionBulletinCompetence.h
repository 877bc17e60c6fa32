#pragma once

// The printing of the competence report cards: each model met gets a hidden
// tree (one root node a pupil) and a numbered list builder over its stored
// layout; all of them go into one composite preview.

#include "gradeentry/ImpressionBulletinCompetence.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class QTreeWidget;
class QWidget;
class TCompositeReport;
class TEcole;
class TEleve;
class TModeleBulletin;
class TRapportListe;

class TImpressionBulletinsCompetence
{
public:
    // The hidden trees are children of `fenetre`.
    explicit TImpressionBulletinsCompetence(QWidget *fenetre);
    ~TImpressionBulletinsCompetence();
    TImpressionBulletinsCompetence(const TImpressionBulletinsCompetence &) = delete;
    TImpressionBulletinsCompetence &operator=(const TImpressionBulletinsCompetence &) = delete;

    // One report a model, in the order met, numbered from 1.
    void Construit(const ImpressionBulletinCompetence::TResultatImpression &resultat);

    int Count() const { return int(m_rapports.size()); }
    TModeleBulletin *Modele(int index) const;
    QTreeWidget *Arbre(int index) const;
    TRapportListe &Rapport(int index) const;
    // Every report in order; rebuilt at each call.
    TCompositeReport &Composite();

private:
    struct TRapportModele;
    QWidget *m_fenetre;
    std::vector<std::unique_ptr<TRapportModele>> m_rapports;
    std::unique_ptr<TCompositeReport> m_composite;
};

// The cards of those pupils for that period in one preview, then the note
// naming the pupils left out. An error is shown; the builders and lists go
// in every case. True when a preview was shown.
bool PrintBulletins(QWidget *fenetre, TEcole *ecole, const QList<TEleve *> &eleves, int periode,
                    const TEleve *eleveAffiche);

// The progress window of the card printing: made when none is open, gone
// at the last position or when the user stopped it.
void ShowPrintProgress(int position, int maximum, const QString &caption, const QString &name);
