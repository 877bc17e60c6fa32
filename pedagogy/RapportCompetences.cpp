/*
 * Builds the tree of a pupil's subjects and competences, filtered by year result, and hands edits
 * made in it to the shared competence panel. Arbre leads the reading: it walks the subject lines
 * of the card's first period, has Totaux, Visible and Marques fill or reject each node, then
 * prunes headings. No state is kept between calls, so a tree must be built again after a filter or
 * a mark changes. Its nodes hold raw pointers to the card's lines and competences and must not
 * outlive them.
 */
#include "pedagogy/RapportCompetences.h"

#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/MatieresClasseCompetences.h"

namespace RapportCompetences {

QStringList EnTetes(TBulletinEleve *bulletin)
{
    const QStringList libelles = PanneauPIA::LibellesPeriodes(bulletin);
    QStringList sections;
    // value() gives an empty string past the end of the list, so a card with two labels still
    // yields four sections.
    for (int p = 0; p < kPeriodes; ++p)
        sections << libelles.value(p);
    sections << QStringLiteral("Totaux");
    return sections;
}

bool Visible(const QString &resultat, const TFiltres &filtres)
{
    if (resultat == QLatin1String("A"))
        return filtres.Acquis;
    if (resultat == QLatin1String("CA"))
        return filtres.EnCours;
    if (resultat == QLatin1String("NA"))
        return filtres.NonAcquis;
    // Whatever is not exactly one of the three codes lands here, the empty result included.
    return filtres.NonEvalue;
}

QList<int> Marques(TBulletinEleve *bulletin, TBulletinEleveMatiere *ligne, const TCompetence *competence)
{
    // Cut, then padded, to exactly three entries: a card of two periods gives its two levels and a
    // 0.
    QList<int> marques = PanneauPIA::Marques(bulletin, ligne, competence).mid(0, kPeriodes);
    while (marques.size() < kPeriodes)
        marques << 0;
    return marques;
}

void Totaux(TBulletinEleveMatiere *ligne, int &acquis, int &enCours, int &nonAcquis)
{
    // Zeroed before the null test, so that a missing line does not leave the caller's old figures
    // in place.
    acquis = enCours = nonAcquis = 0;
    if (ligne)
        ligne->CompteCompetences(acquis, enCours, nonAcquis);
}

QList<PanneauPIA::TNoeudMatiere> Arbre(TBulletinEleve *bulletin, const TFiltres &filtres)
{
    QList<PanneauPIA::TNoeudMatiere> arbre;
    TBulletinElevePeriodes *periodes = bulletin ? bulletin->GetPeriodes() : nullptr;
    if (!periodes || periodes->Count() == 0)
        return arbre;
    TBulletinEleveMatieres *lignes = periodes->GetItem(0)->GetMatieres();
    for (int i = 0; i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *ligne = lignes->GetItem(i);
        TMatiereClasseCompetences *competences = ligne->GetCompetencesMatiere();
        if (!competences || competences->Count() == 0)
            continue;
        PanneauPIA::TNoeudMatiere m;
        m.Ligne = ligne;
        m.Libelle = ligne->GetLibelleMatiere();
        // Counted from the line and not from the nodes kept, so the filters do not change the
        // totals.
        Totaux(ligne, m.Acquis, m.EnCours, m.NonAcquis);
        for (int k = 0; k < competences->Count(); ++k) {
            TCompetence *c = competences->GetCompetence(k);
            if (!c)
                continue;
            const QString resultat = c->Titre ? QString() : PanneauPIA::Resultat(ligne, c);
            // Headings bypass the filter; their empty result would otherwise make them depend on
            // NonEvalue.
            if (!c->Titre && !Visible(resultat, filtres))
                continue;
            PanneauPIA::TNoeudCompetence n;
            n.Competence = c;
            n.Texte = c->Numero + QLatin1Char(' ') + c->Libelle;
            n.Resultat = resultat;
            if (c->Titre)
                n.Fond = c->ParentId > 0 ? QColor(0xD9, 0xD9, 0xD9) : QColor(0xA6, 0xA6, 0xA6);
            n.Marques = Marques(bulletin, ligne, c);
            m.Competences << n;
        }
        if (filtres.Elague()) {
            // From the last node up, so that a heading whose sub-headings all
            // went goes too.
            for (qsizetype j = m.Competences.size() - 1; j >= 0; --j) {
                const TCompetence *titre = m.Competences.at(j).Competence;
                if (!titre->Titre)
                    continue;
                // A heading stays while one remaining node names it as parent. Removing from the
                // end leaves the lower indexes still to be visited unchanged.
                bool nomme = false;
                for (const PanneauPIA::TNoeudCompetence &autre : std::as_const(m.Competences))
                    if (autre.Competence->ParentId == titre->Id) {
                        nomme = true;
                        break;
                    }
                if (!nomme)
                    m.Competences.removeAt(j);
            }
        }
        // A subject is added even when the filters left it without competences.
        arbre << m;
    }
    return arbre;
}

PanneauPIA::TIssue Pose(TBulletinEleve *bulletin, TBulletinEleveMatiere *ligne, TCompetence *competence,
                        int colonne, PanneauPIA::TAction action, const std::function<bool()> &droit)
{
    // Three cells for each of three periods make 9 the last column accepted.
    if (!ligne || !competence || competence->Titre || colonne < 1 || colonne > 3 * kPeriodes)
        return PanneauPIA::TIssue::Inchangee;
    return PanneauPIA::PoseMarque(bulletin, ligne, competence, colonne, action, droit);
}

} // namespace RapportCompetences
