#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class TEcole;
class TEleve;
class TMatiere;
class TProfesseur;
class TProfesseursEffectifs;
class TModelesBulletins;
class TFichierPlateforme;
class TFrmSynchronisationAutomatique;

// The frame of the school year on the platform: its sites, teachers,
// subjects, attributions, report-card models, class report cards, course
// periods and the school's own parameters. Each step writes one file in the
// engine's private work folder and runs the engine's upload frame; true when
// the platform took it. The year is the one the engine was given; `ecole`
// must be that year.

bool EnvoieImplantations(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
// Teachers with their logins; a teacher without login first gets one, which
// stays stored even when the step fails later. Passwords are deciphered into
// the file only.
bool EnvoieProfesseurs(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
bool EnvoieMatieres(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
bool EnvoieAttributions(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
// `changementPeriode`: a period was just opened or closed (the success text
// says so).
// The models are read afresh (the engine's SynchroniseModelesBulletins).
bool EnvoieModelesBulletins(TFrmSynchronisationAutomatique &moteur, bool changementPeriode);
bool EnvoieBulletinsClasses(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
bool EnvoiePeriodesCours(TFrmSynchronisationAutomatique &moteur);
// The parameters are the program's; the bank lines are those of PARAM ANNEE.
bool EnvoieParametres(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);

// The writers, each returning the success text; they raise Exception on a
// value they cannot write, and the step then sends nothing.
QString EcritImplantations(TFichierPlateforme &fichier, TEcole &ecole);
QString EcritProfesseurs(TFichierPlateforme &fichier, TEcole &ecole,
                         const std::function<void(int, int, const QString &)> &progression = {});
QString EcritMatieres(TFichierPlateforme &fichier, TEcole &ecole);
// Switch A (evaluation type as a second no_display_parent) and switch B
// (epreuve) of two particular schools: PARAM ATTR_EVAL and
// ATTR_EPREU set to "1".
QString EcritAttributions(TFichierPlateforme &fichier, TEcole &ecole);

// One attribution as both platform generations send it: the subject, or the
// parent of a sub-subject with the sub-subject beside it.
struct TAttributionPlateforme
{
    TProfesseur *Professeur = nullptr;
    TEleve *Eleve = nullptr;
    const TMatiere *Matiere = nullptr;
    const TMatiere *SousMatiere = nullptr; // null for a subject without parent
};
// Every pupil of every subject of the teachers `profs` (the effective
// teachers' list), teacher after teacher; `finProfesseur(index)` after each.
void ParcourtAttributions(TProfesseursEffectifs &effectifs, const QList<QPair<QString, TProfesseur *>> &profs,
                          const std::function<void(const TAttributionPlateforme &)> &parAttribution,
                          const std::function<void(int index)> &finProfesseur = {});
QString EcritModelesBulletins(TFichierPlateforme &fichier, TModelesBulletins &modeles, bool changementPeriode);
QString EcritBulletinsClasses(TFichierPlateforme &fichier, TEcole &ecole);
// Raises Exception when TOTPERIODE asks for more periods than are defined.
QString EcritPeriodesCours(TFichierPlateforme &fichier, int totalPeriodes);

// The parameters' file: three lines a record; the two "ville" records keep
// the blank the platform's reader expects after their closing tags.
QString EcritParametres(TFichierPlateforme &fichier, TFrmSynchronisationAutomatique &moteur);
