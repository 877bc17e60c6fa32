/*
 * Ends the wizard: it tells which course grids were read or changed, words the recap, aligns the
 * common-core thresholds and saves everything in one transaction. The grid functions go through
 * MatieresClasseChargees, so none of them loads a list that no page has asked for. Thresholds have
 * to be settled before EnregistreAttributions, since the rows they mark are written by its last
 * loop.
 */
#include "organisation/AttributionFin.h"

#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "core/TBaseClasse.h"
#include "model/evaluation/Class_GrillesEvaluations.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/AttributionEtat.h"

QString LibelleRecopieGrille(int annee)
{
    // Adding 100 before the second modulo keeps the result between 0 and 99 even for a negative
    // year. For 2000 the caption ends in "99-00"; for 0, the year before is -1, which also gives
    // 99.
    auto deuxChiffres = [](int a) { return QStringLiteral("%1").arg(((a % 100) + 100) % 100, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("Recopier grille ") + deuxChiffres(annee - 1) + QLatin1Char('-') + deuxChiffres(annee);
}

QList<TClasse *> GrillesChargees(const TAttributionEtat &etat)
{
    QList<TClasse *> grilles;
    for (TClasse *g : etat.Grilles)
        if (etat.MatieresClasseChargees(g))
            grilles << g;
    return grilles;
}

QList<TClasse *> GrillesModifiees(const TAttributionEtat &etat)
{
    QList<TClasse *> grilles;
    for (TClasse *g : etat.Grilles)
        if (const TMatieresClasse *liste = etat.MatieresClasseChargees(g); liste && liste->IsModified())
            grilles << g;
    return grilles;
}

QString RecapAttributions(const TAttributionEtat &etat, const QList<TClasse *> &grilles)
{
    const QString tirets(53, QLatin1Char('-'));
    QStringList lignes{QStringLiteral("Nombre de grilles à modifier : ") + QString::number(grilles.size()), QString()};
    for (TClasse *g : grilles) {
        lignes << tirets << QStringLiteral("Grille : ") + g->ClasseCode + QLatin1Char('-') + g->GrilleCode << tirets
               << QString();
        const TMatieresClasse *liste = etat.MatieresClasseChargees(g);
        // The test on liste lets a grid whose list was never read show its heading alone.
        for (int i = 0; liste && i < liste->Count(); ++i) {
            const TMatiereClasse *mc = liste->GetItem(i);
            // A missing subject or teacher leaves its place blank but the line stays, so a row
            // with neither reads " ()".
            lignes << (mc->Matiere ? mc->Matiere->LIBELLE_OFFICIEL : QString()) + QStringLiteral(" (") +
                          (mc->Professeur ? mc->Professeur->GetFullName() : QString()) + QLatin1Char(')');
        }
    }
    return lignes.join(QLatin1Char('\n'));
}

bool MetAJourSeuilsTroncCommun(const TAttributionEtat &etat, const TGrillesEvaluations &unites)
{
    static const QStringList codes{QStringLiteral("1 DI S1"), QStringLiteral("S1"), QStringLiteral("CF4 S1")};
    bool change = false;
    for (TClasse *g : etat.Grilles) {
        if (!codes.contains(g->ClasseCode))
            continue;
        // A common-core grid that no page has read keeps its stored thresholds.
        TMatieresClasse *liste = etat.MatieresClasseChargees(g);
        for (int i = 0; liste && i < liste->Count(); ++i) {
            TMatiereClasse *mc = liste->GetItem(i);
            if (!mc->Matiere || mc->Matiere->CODE_OFFICIEL <= 0)
                continue;
            const int n = unites.CompteParMatiere(mc->Matiere->GetCodeOfficielTexte());
            // Equal values are skipped so that the row is not marked for nothing: with 6 units, a
            // threshold of 4 becomes 6, while one of 6 stays untouched and does not turn the
            // result to true.
            if (n == mc->SEUIL)
                continue;
            mc->SEUIL = n;
            // Only an unchanged row becomes modified; any other state already says what the save
            // has to do with the row and must not be overwritten.
            if (mc->State == osNoChange)
                mc->State = osModified;
            change = true;
        }
    }
    return change;
}

QList<TProfesseur *> ProfesseursModifies(const TAttributionEtat &etat)
{
    QList<TProfesseur *> profs;
    for (int i = 0; etat.Professeurs && i < etat.Professeurs->Count(); ++i)
        if (etat.Professeurs->GetItem(i)->State == osModified)
            profs << etat.Professeurs->GetItem(i);
    return profs;
}

// Needs an open state, because the subject, teacher and staff lists are dereferenced. Both rights
// are checked before the transaction starts, so a refusal comes before any write.
void EnregistreAttributions(TAttributionEtat &etat)
{
    ExigeDroit({.Module = ModuleDroit::Etablissement});
    // The staff rows the wizard changed need the staff module as well.
    if (etat.Personnels && etat.Personnels->IsModified())
        ExigeDroit({.Module = ModuleDroit::Personnel});
    WithDistributorErrors([&] {
        TSaveTransaction tx;
        // Subjects, and further down teachers, are written before the class-subject lists whose
        // rows point to them.
        SaveDansTransaction(*etat.Matieres);
        // Existing report-card lines of a class subject whose subject changed
        // count as changed, so that the next exchanges carry them.
        for (const TMatiereClasse *mc : etat.MatieresChoisies) {
            // An Id below 1 belongs to a row not yet stored, which no existing report-card line
            // can refer to.
            if (mc->Id < 1)
                continue;
            TQueryInternal q;
            q.SQL().Add(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET DATE_MODIF = getdate() where MATIEREID = "
                                       ":sMatiereID"));
            q.ParamByName(QStringLiteral("sMatiereID")).SetAsInteger(mc->Id);
            q.ExecSQL();
        }
        SaveDansTransaction(*etat.Professeurs);
        SaveDansTransaction(*etat.Personnels);
        for (TClasse *g : GrillesChargees(etat))
            etat.MatieresClasseChargees(g)->Save();
        // An exception in any of the saves above skips the commit, so the writes already made do
        // not stay.
        tx.Commit();
    });
}
