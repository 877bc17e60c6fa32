#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class TEleve;

// The head's one-screen summary of a pupil. The absences, the discipline
// file and the report card belong to later libraries: each fills its hook,
// and a hook left empty leaves its panel empty under its plain caption.

struct TSyntheseAbsences
{
    int NonJustifies = 0; // unjustified half-days of the year
    int DemiJours = 0;    // absent half-days
    int Retards = 0;
    int MotsExcuses = 0; // half-days excused by a counted excuse
};

struct TSyntheseSanction
{
    QString Libelle;
    QString Lieu;
    TDateTime Date; // the next date it is due; 0 when none
};

struct TSyntheseDiscipline
{
    int NbFaits = 0;
    QString DernierFait; // the newest fact's text for the parents
    std::optional<TSyntheseSanction> Sanction;
};

struct TSyntheseMatiere
{
    QString Libelle;
    double Pourcentage = 0; // annual total / annual maximum × 100
    bool Echec = false;
};

struct TSyntheseBulletin
{
    double PourcentageAnnuel = 0;
    QList<TSyntheseMatiere> Matieres; // the first period's subject lines
};

struct TSyntheseDirectionHooks
{
    std::function<TSyntheseAbsences(TEleve &)> Absences;
    std::function<TSyntheseDiscipline(TEleve &)> Discipline;
    // None when the pupil has no report card to average.
    std::function<std::optional<TSyntheseBulletin>(TEleve &)> Bulletin;
};
TSyntheseDirectionHooks &SyntheseDirectionHooks();

// The report card's figures for the Bulletin hook: the annual percentage and
// the first period's subject lines (a line whose annual maximum is zero is
// left out); none when the pupil has no model or no card.
std::optional<TSyntheseBulletin> SyntheseBulletinEleve(TEleve &eleve);

// A panel's caption and its rich text, every pupil-held text escaped.
struct TPanneauSynthese
{
    QString Titre;
    QString Texte;
};

TPanneauSynthese PanneauAbsences(const TSyntheseAbsences &absences);
TPanneauSynthese PanneauDiscipline(const TSyntheseDiscipline &discipline);
TPanneauSynthese PanneauBulletin(const std::optional<TSyntheseBulletin> &bulletin);
