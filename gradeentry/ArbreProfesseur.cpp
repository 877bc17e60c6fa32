/*
 * Builds the teacher's tree of subjects and pupils, explains why it would be empty, and refreshes
 * the period locks that the tree depends on. For a few weeks at the end of summer the tree keeps
 * only pupils with a given type of result, and the tree carries that choice with it. The refresh
 * changes the loaded period objects in place, so pointers to them stay valid.
 */
#include "gradeentry/ArbreProfesseur.h"

#include "core/TBaseClasse.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/Class_ProfsBulletin.h"
#include "model/school/Classe_Matieres.h"
#include "model/student/Class_Eleve.h"

#include <QDate>
#include <QHash>
#include <QPair>
#include <QStringList>

// Both bounds are excluded: for annee 2024 the window runs from 21 August to 14 September 2025. An
// invalid date is outside it.
bool FenetreFinEte(TDateTime aujourdhui, int annee)
{
    const QDate jour = aujourdhui.ToDate();
    if (!jour.isValid())
        return false;
    return jour > QDate(annee + 1, 8, 20) && jour < QDate(annee + 1, 9, 15);
}

// The two causes are tested separately, so both hints can appear, parted by a blank line. The text
// is empty when neither applies.
QString AideArbreVide(TEcole &ecole, TProfBulletin *professeur)
{
    QStringList aides;
    if (!professeur || professeur->GetNbMatieres() == 0)
        aides << QStringLiteral("Aucune matière de bulletin n'est attribuée à ce professeur cette année. Les "
                                "matières s'attribuent aux professeurs dans « Attribution des matières » "
                                "(onglet Etablissement).");
    bool modele = false;
    // One grid with a report card model is enough and ends the search. Null grids are skipped, and
    // a school without a grid list counts as having no model.
    for (int g = 0; !modele && ecole.Grilles && g < ecole.Grilles->Count(); ++g)
        if (TGrille *grille = ecole.Grilles->GetItem(g))
            modele = grille->GetClasseBulletin() != nullptr;
    if (!modele)
        aides << QStringLiteral("Aucun modèle de bulletin n'est assigné aux grilles de cette année. ") +
                     AideAttributionModeles();
    return aides.join(QStringLiteral("\n\n"));
}

bool EleveRetenu(TEleve &eleve, bool resultatSeul)
{
    // The pupil's study record is read only when the filter is on.
    return !resultatSeul || eleve.GetEtude().TYPE_RESULTAT == 3;
}

TArbreProfesseur ListeArbreProfesseur(TProfBulletin &professeur, TDateTime aujourdhui, int annee)
{
    TArbreProfesseur arbre;
    arbre.ResultatSeul = FenetreFinEte(aujourdhui, annee);
    for (int i = 0; i < professeur.GetNbMatieres(); ++i) {
        TSujetProfesseur sujet;
        sujet.Matiere = professeur.GetMatiere(i);
        professeur.ListeEleves(sujet.Eleves, sujet.Matiere, sujet.Matiere->MatiereEnfant);
        // The filter removes pupils, not subjects: a subject whose pupils are all left out stays
        // in the tree with an empty list.
        if (arbre.ResultatSeul) {
            TEleveLines retenus;
            for (const auto &ligne : sujet.Eleves)
                if (EleveRetenu(*ligne.second, true))
                    retenus.append(ligne);
            sujet.Eleves = retenus;
        }
        arbre.Sujets.append(sujet);
    }
    return arbre;
}

void RechargePeriodesModeles(TEcole &ecole)
{
    // With no models in memory there is nothing to refresh, and asking for them here would load
    // them all.
    if (!ecole.IsCached(TCacheEcole::ModelesBulletins))
        return;
    // Only the two flags another workstation changes are read again: the
    // period objects stay, so nothing that points at them dangles.
    QHash<QPair<int, int>, QPair<bool, bool>> etats;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT MODELEID, PERIODENUM, OUVERT, FLG_PARENT FROM BULLETIN_MODELE_PERIODE"));
    // One query covers all models, keyed by model and period number. The flag is inverted on the
    // way: OUVERT "1" gives false for Verrouille, and any other value, an empty one included,
    // gives true.
    for (q.Open(); !q.Eof(); q.Next())
        etats.insert({q.FieldByName(QStringLiteral("MODELEID")).AsInteger(),
                      q.FieldByName(QStringLiteral("PERIODENUM")).AsInteger()},
                     {q.FieldByName(QStringLiteral("OUVERT")).AsString() != QLatin1String("1"),
                      q.FieldByName(QStringLiteral("FLG_PARENT")).AsInteger() == 1});
    TModelesBulletins *modeles = ecole.GetModelesBulletins();
    for (int m = 0; m < modeles->Count(); ++m) {
        TModeleBulletin *modele = modeles->GetItem(m);
        TModeleBulletinPeriodes *periodes = modele->GetPeriodes();
        for (int p = 0; p < periodes->Count(); ++p) {
            TModeleBulletinPeriode *periode = periodes->GetItem(p);
            const auto it = etats.constFind({modele->Id, periode->PERIODENUM});
            // A period absent from the table keeps its flags, and so does one with a pending
            // change, which the stored values would otherwise overwrite before it is saved.
            if (it == etats.constEnd() || periode->State != osNoChange)
                continue;
            periode->Verrouille = it->first;
            periode->FLG_PARENT = it->second;
        }
    }
}
