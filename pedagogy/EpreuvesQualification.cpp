/*
 * Manages the qualification tests defined for a class grid: the codes that decide whether a
 * predecessor grid applies, the copy of last year's definitions, and the saving or deletion of
 * this year's. Definitions are edited in memory on the grid, and saving can carry them over to the
 * pupils' own tests. Before anything that could erase pupils' work is written, the code looks for
 * results already entered and throws EEpreuvesQualificationUtilisees if it finds some. Changes
 * that touch both definitions and pupils run in one transaction. The predecessor's subjects are
 * cached on the grid and must be released when the link to the predecessor changes.
 */
#include "pedagogy/EpreuvesQualification.h"

#include "core/Database.h"
#include "core/SaveTransaction.h"
#include "model/evaluation/Class_EpreuvesEleve.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"
#include "model/evaluation/Class_GrillesPrecedentes.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QSet>

int NombreColonnesEpreuves(int niveau, int typeEnseignement)
{
    // Level 7 has 6 columns for teaching types 2 and 3 only; every other combination gets the
    // general maximum.
    return niveau == 7 && (typeEnseignement == 2 || typeEnseignement == 3) ? 6 : kMaxEpreuvesQualification;
}

bool ContinueAnneePrecedente(int niveau, const QString &codeClasse)
{
    // Level 6 qualifies whatever its code, whereas level 5 needs "DQ" somewhere in the class code.
    // The search is case-sensitive.
    return niveau == 6 || (niveau == 5 && codeClasse.contains(QLatin1String("DQ")));
}

bool DemandePredecesseur(int niveau, const QString &codeClasse)
{
    return codeClasse.contains(QLatin1String("1 D3 3C")) || ContinueAnneePrecedente(niveau, codeClasse);
}

int NiveauChoixPredecesseur(int niveau, const QString &codeClasse)
{
    // The order of the tests decides overlapping cases: level 5 gives 4 whatever the code, and a
    // level 6 class whose code contains "1 D3 3C" gives 6, not 5. A non-zero answer does not mean
    // a predecessor is wanted: level 5 without either code still gives 4 here while
    // DemandePredecesseur says no, so that function has to be consulted too.
    if (niveau == 5 || (niveau == 4 && codeClasse.contains(QLatin1String("DQ"))))
        return 4;
    if (codeClasse.contains(QLatin1String("1 D3 3C")))
        return 6;
    if (niveau == 6)
        return 5;
    return 0;
}

int TypeDefinitionDeLibelle(const QString &libelle)
{
    // Exact, case-sensitive match on the words LibelleTypeDefinition produces, so the two must
    // change together. Unknown text gives 0, the value that the rest of this code treats as no
    // type set.
    if (libelle == QLatin1String("formative"))
        return kEpreuveFormative;
    if (libelle == QLatin1String("certificative"))
        return kEpreuveCertificative;
    if (libelle == QLatin1String("UAA"))
        return kEpreuveUAA;
    return 0;
}

QString LibelleTypeDefinition(int type)
{
    switch (type) {
    case kEpreuveFormative:
        return QStringLiteral("formative");
    case kEpreuveCertificative:
        return QStringLiteral("certificative");
    case kEpreuveUAA:
        return QStringLiteral("UAA");
    default:
        return {};
    }
}

QList<QPair<TMatiere *, QString>> MatieresEpreuves(TGrille &grille, bool avecPredecesseur)
{
    QList<QPair<TMatiere *, QString>> matieres;
    // Subjects are recognised by pointer, so one that appears in both lists is returned once, with
    // the position and display name of the list read first.
    QSet<const TMatiere *> vues;
    auto ajoute = [&](TMatieresClasse *liste) {
        if (!liste)
            return;
        for (int i = 0; i < liste->Count(); ++i) {
            TMatiereClasse *mc = liste->GetItem(i);
            // Keeps subjects flagged TYPE_EI that are linked to a real subject; the link is
            // checked before it is stored or used as a key.
            if (!mc->TYPE_EI || !mc->Matiere || vues.contains(mc->Matiere))
                continue;
            vues.insert(mc->Matiere);
            matieres.append({mc->Matiere, mc->GetDisplayName()});
        }
    };
    // The predecessor's subjects go first, so they lead the list and win over this year's for
    // shared subjects. A missing predecessor list is simply skipped.
    if (avecPredecesseur)
        ajoute(grille.GetMatieresClassePrecedentes());
    ajoute(grille.GetMatieresClasse());
    return matieres;
}

QList<TEleve *> ElevesDeLaGrille(TEcole &ecole, const TGrille &grille)
{
    QList<TEleve *> eleves;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        for (int e = 0; e < classe->NbEleves(); ++e) {
            TEleve *eleve = classe->GetEleve(e);
            // Membership is decided by the pupil's own class and grid codes, not by the class
            // being walked, so every class of the school is searched. The last condition keeps a
            // pupil listed in several classes from being returned twice. Pupils who have left are
            // excluded, unlike in CompteResultatsEleves.
            if (eleve && !eleve->FlgSortie && eleve->CLASSE_CODE == grille.ClasseCode &&
                eleve->GRILLE_CODE == grille.GrilleCode && !eleves.contains(eleve))
                eleves.append(eleve);
        }
    }
    return eleves;
}

TCopieEpreuves CopyPreviousYear(TEcole &ecole, const QString &codeClassePrec, const QString &codeGrillePrec,
                                TGrille &grille)
{
    // Last year's definitions are loaded into a local object, so they are gone when the function
    // returns; only values are copied from them. With school year 2024, the definitions of 2023
    // are read.
    TEpreuvesIntegreesClasse precedentes(codeClassePrec, codeGrillePrec, ecole.AnneeScolaire - 1);
    if (precedentes.Count() == 0)
        return TCopieEpreuves::AucuneDefinie;
    TEpreuvesIntegreesClasse *definitions = grille.GetEpreuvesIntegreesClasse();
    for (int i = 0; i < precedentes.Count(); ++i) {
        const TEpreuveIntegreeClasse *prec = precedentes.GetItem(i);
        // A number this year already holds keeps what was typed for it.
        if ((prec->DateEpreuve.IsZero() && prec->TypeEvaluation == 0) ||
            definitions->FindByNum(prec->NumEpreuve))
            continue;
        // The unique_ptr frees the new definition if Add throws; release then leaves it to the
        // list. The date is copied unchanged, not moved forward a year, and the codes record where
        // the definition came from.
        auto definition = std::make_unique<TEpreuveIntegreeClasse>();
        definition->NumEpreuve = prec->NumEpreuve;
        definition->DateEpreuve = prec->DateEpreuve;
        definition->TypeEvaluation = prec->TypeEvaluation;
        definition->CodeClassePrec = codeClassePrec;
        definition->CodeGrillePrec = codeGrillePrec;
        definitions->Add(definition.get());
        definition.release();
    }
    definitions->Save();
    // Counts everything the grid now holds, including definitions that were there before the copy.
    // AucuneValable therefore means that last year had definitions, none had a date or a type, and
    // this year had none of its own.
    if (definitions->Count() == 0)
        return TCopieEpreuves::AucuneValable;
    TMatieres *catalogue = ecole.GetMatieres();
    for (int i = 0; i < precedentes.Count(); ++i) {
        TEpreuveIntegreeClasse *prec = precedentes.GetItem(i);
        // The subject pass finds definitions by number, so it also reaches those that already
        // existed this year: they keep their date and type but gain last year's subjects. Numbers
        // not carried over are passed by.
        TEpreuveIntegreeClasse *definition = definitions->FindByNum(prec->NumEpreuve);
        if (!definition)
            continue;
        TEIMatieresClasse *sujets = prec->GetMatieres();
        bool change = false;
        for (int s = 0; s < sujets->Count(); ++s) {
            // Last year's subject is looked up by id in the current catalogue; one that no longer
            // exists there is dropped. The HasMatiere check makes the copy a union, so repeating
            // it adds no duplicates.
            TMatiere *matiere = catalogue->FindById(sujets->GetItem(s)->MatiereId);
            if (matiere && !definition->HasMatiere(matiere)) {
                definition->AddMatiere(matiere);
                change = true;
            }
        }
        if (change)
            definitions->Add(definition);
    }
    return TCopieEpreuves::Copiee;
}

void EnregistrePredecesseur(TEcole &ecole, TGrille &grille, const QString &codeClassePrec,
                            const QString &codePrecGrille)
{
    TGrillesPrecedentes *precedentes = ecole.GetGrillesPrecedentes();
    auto ligne = std::make_unique<TGrillePrecedente>();
    ligne->CodeClasse = grille.ClasseCode;
    ligne->CodeGrille = grille.GrilleCode;
    ligne->CodeClassePrec = codeClassePrec;
    ligne->CodeGrillePrec = codePrecGrille;
    precedentes->Add(ligne.get());
    // The list holds the row from here on; the raw pointer is kept so that a refused save can take
    // that same row out again. Without this, memory would show a predecessor that was never
    // stored. The cached subjects are released after a successful save, so on failure they still
    // match the old link.
    TGrillePrecedente *ajoutee = ligne.release();
    try {
        precedentes->Save();
    } catch (...) {
        precedentes->Remove(ajoutee);
        throw;
    }
    // The predecessor's subjects are read again under the new codes.
    grille.ReleaseMatieresClassePrecedentes();
}

namespace {

// Decides what counts as entered work on a subject: a level other than empty or "0", a remark that
// is not blank, or a competence level above 0. So " 0 " with no remark holds nothing, while "0"
// with a remark does. CompteResultatsEleves expresses the same rule in SQL; change both together.
bool MatiereTientResultat(TEpreuveMatiere *m)
{
    const QString r = m->Resultat.trimmed();
    if ((!r.isEmpty() && r != QLatin1String("0")) || !m->Remarques.trimmed().isEmpty())
        return true;
    TEpreuveCompetences *competences = m->GetCompetences();
    for (int c = 0; c < competences->Count(); ++c)
        if (competences->GetItem(c)->Resultat > 0)
            return true;
    return false;
}

// The test's own result is checked first, since it avoids fetching the subjects when it already
// settles the answer.
bool EpreuveTientResultat(TEpreuveEleve *epreuve)
{
    if (epreuve->Resultat != 0)
        return true;
    TEpreuveMatieres *matieres = epreuve->GetMatieres();
    for (int i = 0; i < matieres->Count(); ++i)
        if (MatiereTientResultat(matieres->GetItem(i)))
            return true;
    return false;
}

// Any one of date, type or subject is enough. EpreuvePerdue treats a definition with none of them
// as a test to be removed from the pupils.
bool DefinitionRenseignee(TEpreuveIntegreeClasse *definition)
{
    return !definition->DateEpreuve.IsZero() || definition->TypeEvaluation != 0 ||
           definition->GetMatieres()->Count() > 0;
}

// What bringing the pupil in line would delete (the same walk as
// TEleve::MetAJourLesEpreuves): the number of the first test whose rows
// holding results would go, 0 when none.
int EpreuvePerdue(TEleve *eleve, TGrille &grille)
{
    TEpreuvesIntegreesClasse *definitions = grille.GetEpreuvesIntegreesClasse();
    TEpreuvesEleve *epreuves = eleve->GetEpreuves();
    for (int d = 0; d < definitions->Count(); ++d) {
        TEpreuveIntegreeClasse *definition = definitions->GetItem(d);
        // Pupils' tests store their number as text, hence the conversion. A test with the same
        // number but from another class or grid is left out of the check.
        TEpreuveEleve *epreuve = epreuves->FindByNum(QString::number(definition->NumEpreuve));
        if (!epreuve || epreuve->CodeEtude != grille.ClasseCode || epreuve->CodeGrille != grille.GrilleCode)
            continue;
        // With a blank definition the whole test would go, so a result at any level of it counts,
        // from the test itself down to its competences.
        if (!DefinitionRenseignee(definition)) {
            if (EpreuveTientResultat(epreuve))
                return definition->NumEpreuve;
            continue;
        }
        TEpreuveMatieres *matieres = epreuve->GetMatieres();
        for (int i = 0; i < matieres->Count(); ++i) {
            TEpreuveMatiere *m = matieres->GetItem(i);
            // A subject still in the definition stays, and one with competence rows is passed over
            // as well, in step with the walk this check mirrors. If the definition holds subjects
            // 10 and 12 and the pupil has 10 and 11, only 11 is examined; a level "3" on it,
            // without competence rows, returns this test's number.
            if (definition->HasMatiereId(m->MatiereId) || m->GetCompetences()->Count() > 0)
                continue;
            if (MatiereTientResultat(m))
                return definition->NumEpreuve;
        }
    }
    return 0;
}

// Runs one counting query on behalf of CompteResultatsEleves. The text must use the alias e for
// EPREUVE_ELEVE, contain all five common parameters and end inside its WHERE clause, because the
// filter on the test number is appended with AND. A number of 0 or less counts the whole grid.
int CompteSql(const QString &sql, const TGrille &grille, int annee, int numEpreuve)
{
    int n = 0;
    WithDistributorErrors([&] {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        if (numEpreuve > 0)
            q.SQL().Add(QStringLiteral("AND e.EPREUVE_NUM = :sNum"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        q.ParamByName(QStringLiteral("sClasseEtude")).SetAsString(grille.ClasseCode);
        // Class and grid codes are bound twice under different names: one pair for the study rows
        // in the subquery, the other for the test rows.
        q.ParamByName(QStringLiteral("sGrilleEtude")).SetAsString(grille.GrilleCode);
        q.ParamByName(QStringLiteral("sClasse")).SetAsString(grille.ClasseCode);
        q.ParamByName(QStringLiteral("sGrille")).SetAsString(grille.GrilleCode);
        if (numEpreuve > 0)
            q.ParamByName(QStringLiteral("sNum")).SetAsString(QString::number(numEpreuve));
        q.Open();
        n = q.Fields(0).AsInteger();
    });
    return n;
}

} // namespace

int CompteResultatsEleves(TEcole &ecole, const TGrille &grille, int numEpreuve)
{
    // Every pupil who had a study row of the grid that year, those who left
    // included: their results are kept as well.
    const QString eleves = QStringLiteral(
        "e.ELEVE_ID IN (SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee AND "
        "CLASSE_CODE = :sClasseEtude AND GRILLE_CODE = :sGrilleEtude) AND e.CODE_ETUDE = :sClasse AND "
        "e.CODE_GRILLE = :sGrille");
    // SQL form of the level and remark tests in MatiereTientResultat: null, blank and "0" levels
    // hold nothing.
    const QString matiereTenue =
        QStringLiteral("((m.RESULTAT IS NOT NULL AND TRIM(m.RESULTAT) <> '' AND TRIM(m.RESULTAT) <> '0') OR "
                       "(m.REMARQUES IS NOT NULL AND TRIM(m.REMARQUES) <> ''))");
    const int annee = ecole.AnneeScolaire;
    // The total adds three kinds of row: tests with a result, subjects with a level or remark, and
    // competences above 0. One test with a result, two graded subjects and three graded
    // competences counts as 6, so this is a number of entries, not of tests or pupils. The counts
    // come from the database, so unsaved edits are not seen.
    int total =
        CompteSql(QStringLiteral("SELECT COUNT(*) FROM EPREUVE_ELEVE e WHERE COALESCE(e.RESULTAT, 0) <> 0 "
                                 "AND ") +
                      eleves,
                  grille, annee, numEpreuve);
    total += CompteSql(QStringLiteral("SELECT COUNT(*) FROM EPREUVE_ELEVE_MATIERE m JOIN EPREUVE_ELEVE e ON "
                                      "e.EPREUVE_ELEVE_ID = m.EPREUVE_ELEVE_ID WHERE ") +
                           matiereTenue + QStringLiteral(" AND ") + eleves,
                       grille, annee, numEpreuve);
    total += CompteSql(
        QStringLiteral("SELECT COUNT(*) FROM EPREUVE_ELEVE_MATIERE_COMP c JOIN EPREUVE_ELEVE_MATIERE m "
                       "ON m.EPREUVE_ELEVE_MATIERE_ID = c.EPREUVE_ELEVE_MATIERE_ID JOIN "
                       "EPREUVE_ELEVE e ON e.EPREUVE_ELEVE_ID = m.EPREUVE_ELEVE_ID WHERE "
                       "COALESCE(c.RESULTAT, 0) > 0 AND ") +
            eleves,
        grille, annee, numEpreuve);
    return total;
}

void EnregistreEpreuvesQualification(TEcole &ecole, TGrille &grille, bool appliquerAuxEleves)
{
    TEpreuvesIntegreesClasse *definitions = grille.GetEpreuvesIntegreesClasse();
    // Without appliquerAuxEleves the list is empty: the loss check and the update of the pupils
    // both fall away, and only the definitions are saved.
    const QList<TEleve *> eleves = appliquerAuxEleves ? ElevesDeLaGrille(ecole, grille) : QList<TEleve *>();
    // All pupils are checked against the edited definitions before the first write, so a refusal
    // for the last pupil leaves nothing half done. The message names the first test and pupil
    // found.
    for (TEleve *eleve : eleves) {
        if (const int num = EpreuvePerdue(eleve, grille))
            throw EEpreuvesQualificationUtilisees(
                QStringLiteral(
                    "L'épreuve n° %1 de la grille %2 %3 ne peut pas être enregistrée ainsi : "
                    "des résultats encodés pour %4 seraient effacés.\r\nAucune modification n'a été "
                    "enregistrée.")
                    .arg(num)
                    .arg(grille.ClasseCode, grille.GrilleCode, eleve->GetNomPrenom()));
    }
    // Definitions and pupils' tests are saved together; if bringing one pupil in line throws,
    // Commit is not reached for any of them.
    TSaveTransaction transaction;
    definitions->Save();
    for (TEleve *eleve : eleves)
        eleve->MetAJourLesEpreuves(&grille);
    transaction.Commit();
}

void EffaceEpreuvesGrille(TEcole &ecole, TGrille &grille)
{
    TEpreuvesIntegreesClasse *definitions = grille.GetEpreuvesIntegreesClasse();
    // Two checks guard the deletion: the database count, which includes pupils who have left, and
    // then the list's own IsUtilisee for each definition. The loop stops at the first one in use,
    // and is skipped when the count already found results.
    bool utilisee = CompteResultatsEleves(ecole, grille) > 0;
    for (int i = 0; !utilisee && i < definitions->Count(); ++i)
        utilisee = definitions->IsUtilisee(definitions->GetItem(i));
    if (utilisee)
        throw EEpreuvesQualificationUtilisees(QStringLiteral(
            "Des évaluations ont été attribuées aux épreuves intermédiaires des élèves de cette "
            "grille.\r\nLa suppression des épreuves intermédiaires est impossible."));
    // The numbers are collected before the definitions are deleted, as they are needed afterwards
    // to find the pupils' copies. They are kept as text to compare with EpreuveNum.
    QSet<QString> numeros;
    for (int i = 0; i < definitions->Count(); ++i)
        numeros.insert(QString::number(definitions->GetItem(i)->NumEpreuve));
    {
        TSaveTransaction transaction;
        // Deleting from the end keeps the remaining indexes valid, here and in the pupils' lists
        // below.
        for (int i = definitions->Count() - 1; i >= 0; --i)
            definitions->Delete(definitions->GetItem(i));
        // The pupils' copies of the tests go with them: none holds a result.
        for (TEleve *eleve : ElevesDeLaGrille(ecole, grille)) {
            TEpreuvesEleve *epreuves = eleve->GetEpreuves();
            for (int i = epreuves->Count() - 1; i >= 0; --i) {
                TEpreuveEleve *epreuve = epreuves->GetItem(i);
                // The number alone is not enough: a pupil may hold a test with the same number
                // from another class or grid, and that one must stay.
                if (numeros.contains(epreuve->EpreuveNum) && epreuve->CodeEtude == grille.ClasseCode &&
                    epreuve->CodeGrille == grille.GrilleCode)
                    epreuves->Delete(epreuve);
            }
            epreuves->Save();
        }
        TGrillesPrecedentes *precedentes = ecole.GetGrillesPrecedentes();
        // A grid without a predecessor row has nothing to remove, and the transaction goes on to
        // its commit.
        if (TGrillePrecedente *ligne = precedentes->Find(grille.ClasseCode, grille.GrilleCode)) {
            precedentes->Delete(ligne);
            precedentes->Save();
        }
        transaction.Commit();
    }
    // Done after the transaction has ended: the predecessor link is gone, so the subjects cached
    // from it no longer apply. If something throws earlier, the cache is left as it was.
    grille.ReleaseMatieresClassePrecedentes();
}
