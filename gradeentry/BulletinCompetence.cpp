/*
 * Fills the cells one subject line shows for one period of a competence report card, and decides
 * which period contains a day and whether the comment may be edited. CellulesCompetence reads the
 * global evaluation from the card and the counts and mark from the pupil's evaluations, then
 * leaves icon and count text to the two small helpers. Nothing is kept between calls.
 */
#include "gradeentry/BulletinCompetence.h"

#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_EvaluationsEleve.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/student/Class_Eleve.h"

#include <QList>
#include <QPair>

#include <cmath>

int IconeEvaluationGlobale(const QString &valeur)
{
    bool ok = false;
    const int n = valeur.trimmed().toInt(&ok);
    // Text that is not a whole number leaves ok false, so " 3 " gives 3 while "5", "2.5" and an
    // empty text give 0.
    return ok && n >= 1 && n <= 4 ? n : 0;
}

QString TexteNombreEvaluations(int encodees, int total)
{
    if (total == 0)
        return {};
    return QString::number(encodees) + QStringLiteral(" / ") + QString::number(total);
}

TCellulesCompetence CellulesCompetence(TEleve &eleve, TBulletinEleve &bulletin,
                                       const TBulletinEleveMatiere &ligne, TBulletinElevePeriode &periode)
{
    TCellulesCompetence c;
    const TMatiereClasse *mc = ligne.GetMatiereClasse();
    const TMatiere *matiere = mc ? mc->Matiere : nullptr;
    if (!matiere)
        return c;
    bulletin.GetCote3Matiere(matiere, &periode, c.EvaluationGlobale);
    c.Icone = IconeEvaluationGlobale(c.EvaluationGlobale);

    TEvaluationsEleve *evaluations = eleve.GetEvaluations();
    // The global evaluation and its icon are already filled, so they are returned even without
    // evaluations.
    if (!evaluations)
        return c;
    int encodees = 0;
    int total = 0;
    evaluations->CompteEvaluations(matiere->Id, periode.PERIODE_NUM, encodees, total);
    // A language or religion group shows the pupil's own sub-subject.
    if (total == 0 && bulletin.MatieresClasse) {
        // Stays empty for other type combinations; the second count is then skipped and the cell
        // remains empty.
        QString lien;
        const tEtudeEleve etude = eleve.GetEtude();
        if (matiere->TYPE_MATIERE == 2) {
            if (matiere->TYPE_SOUSMATIERE == 1)
                lien = etude.CODE_LANGUE;
            else if (matiere->TYPE_SOUSMATIERE == 2)
                lien = etude.CODE_LANGUE_2;
            else if (matiere->TYPE_SOUSMATIERE == 3)
                lien = etude.CODE_LANGUE_3;
        } else if (matiere->TYPE_MATIERE == 1) {
            lien = etude.CODE_RELIGION;
        }
        if (!lien.isEmpty())
            if (const TMatiereClasse *sous = bulletin.MatieresClasse->FindSousMatiereParLien(
                    matiere->TYPE_MATIERE, matiere->TYPE_SOUSMATIERE, lien);
                sous && sous->Matiere)
                evaluations->CompteEvaluations(sous->Matiere->Id, periode.PERIODE_NUM, encodees, total);
    }
    c.NombreEvaluations = TexteNombreEvaluations(encodees, total);

    bool echec = false;
    evaluations->CalculeCote(&ligne, periode.PERIODE_NUM, std::trunc(periode.GetCoteTotale()), echec,
                             c.Ressource);
    return c;
}

bool CommentaireTitulaireModifiable(bool modeProfesseur, bool titulaire, int numeroPeriode, int numeroOuvert)
{
    if (!modeProfesseur)
        return true;
    // The last test matters when no period is open: a period numbered 0 would otherwise match an
    // open number of 0.
    return titulaire && numeroPeriode == numeroOuvert && numeroOuvert > 0;
}

int NumPeriodeOuverteCompetences(const TModelesBulletins &modeles)
{
    return modeles.GetPeriodeEnCoursFondamental();
}

int IndexPeriodeDuJour(const QList<QPair<TDateTime, TDateTime>> &periodes, TDateTime aujourdhui)
{
    // Dropping the time of day keeps the last day inside its period: 45000.6 becomes 45000, which
    // an end date of 45000 still covers. Where periods overlap, the first in the list wins.
    const double jour = std::floor(aujourdhui.Value());
    for (int i = 0; i < periodes.size(); ++i)
        if (periodes[i].first.Value() <= jour && jour <= periodes[i].second.Value())
            return i;
    return -1;
}
