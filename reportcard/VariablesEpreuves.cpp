// The integrated tests, qualification units and company-pathway criteria of
// the qualifying report cards.

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/VariablesBulletin.h"
#include "reportcard/VariablesOutils.h"

#include <QSettings>

using namespace VariablesOutils;

namespace {

QString NumE(int n)
{
    return QString::number(n);
}

// The year is used directly as an index into AnneesEtude; one outside the list gives an empty
// label instead of a failed access.
QString LibelleAnneeEtude(int annee)
{
    return annee >= 0 && annee < AnneesEtude.size() ? AnneesEtude.at(annee) : QString();
}

// Spaces and case do not matter: " x " is a cross, while "XX" or a figure is not.
bool EstCroix(const QString &cote)
{
    return cote.trimmed().compare(QLatin1String("X"), Qt::CaseInsensitive) == 0;
}

// The orientation a pupil's units and company-pathway grid are keyed by.
QString TypeEtudePVE(TEleve *eleve)
{
    const tEtudeEleve etude = eleve->GetEtude();
    // The class decides when there is one; the pupil's own study record is the fallback, here and
    // for the class code below.
    const int type = eleve->Classe ? eleve->Classe->TypeEnseignement : etude.TYPE_ENSEIGNEMENT;
    if (type == 2)
        return QStringLiteral("P");
    if (type == 3)
        return QStringLiteral("TQ");
    // Reached only when the type is neither 2 nor 3, so an Article 45 pupil in a class of type 3
    // is keyed as TQ, not ALT45.
    if (etude.FlgArticle45)
        return QStringLiteral("ALT45");
    const QString code = eleve->Classe ? eleve->Classe->ClasseCode : etude.CLASSE_CODE;
    // Last resort: a class code such as "5TQA" gives TQ. The search is case-sensitive, and a code
    // without those letters gives P.
    return code.contains(QLatin1String("TQ")) ? QStringLiteral("TQ") : QStringLiteral("P");
}

// The school whose options 8123 and 8217 print the make-up of their
// qualifications.
bool EcoleLibellesQualifications()
{
    const QString fase =
        QSettings().value(QStringLiteral("Deploiement/EcoleLibellesQualifications")).toString().trimmed();
    // An unset option must fail here, otherwise it would match a blank FASE.
    return !fase.isEmpty() && fase == GlobalParams.FASE.trimmed();
}

} // namespace

// Poses zeros for the whole template first, then ones and marks where a definition or a result
// calls for them. The order of matieres fixes the subject numbers in the EIMAT names, so callers
// must keep it in step with the subjects they print.
void AjouteVariablesEpreuvesIntegrees(TEleve *eleve, const QList<QPair<QString, TMatiere *>> &matieres,
                                      QStringList &sortie)
{
    if (!eleve)
        return;
    TListeVariables v(sortie);
    const int niveau = NiveauClasse(eleve);
    // Both years of a pair get the same two labels: level 4 gives years 3 and 4, just as level 3
    // does. Other levels pose neither name.
    if (niveau == 3 || niveau == 4) {
        Pose(v, QStringLiteral("NIVEAU1"), LibelleAnneeEtude(3));
        Pose(v, QStringLiteral("NIVEAU2"), LibelleAnneeEtude(4));
    } else if (niveau == 5 || niveau == 6) {
        Pose(v, QStringLiteral("NIVEAU1"), LibelleAnneeEtude(5));
        Pose(v, QStringLiteral("NIVEAU2"), LibelleAnneeEtude(6));
    }
    // Counts the subjects passed in, including entries with a null subject, and not the tests
    // defined for the class.
    Pose(v, QStringLiteral("TotalEI"), NumE(int(matieres.size())));
    const QString zero = QStringLiteral("0");
    // Covers ten tests with 17 subject boxes and six flags, so 230 zeros. This is done before the
    // check on definitions, so a pupil without any still gets unticked boxes.
    for (int t = 1; t <= 10; ++t) {
        const QString st = NumE(t);
        for (int s = 1; s <= 17; ++s)
            Pose(v, QStringLiteral("EIMAT") + NumE(s) + QStringLiteral("P") + st, zero);
        for (const char *nom :
             {"EvalForm", "EvalCert", "EIPrestation", "EIProduction", "EIDossier", "EIEpreuveOral"})
            Pose(v, QString::fromLatin1(nom) + st, zero);
    }
    TGrille *grille = eleve->GetGrille();
    TEpreuvesIntegreesClasse *definitions = grille ? grille->GetEpreuvesIntegreesClasse() : nullptr;
    if (!definitions)
        return;
    TEpreuvesIntegrees *resultats = eleve->GetEpreuvesIntegrees();
    // Looked up before the carry-over: what it brings prints from the next
    // print on.
    QList<TEpreuveIntegree *> trouves;
    // One entry per definition, null where there is no result, so that index d below serves both
    // lists. These pointers are read after the carry-over, which must therefore leave the results
    // they point to alive.
    for (int d = 0; d < definitions->Count(); ++d)
        trouves << (resultats ? resultats->FindByDefinition(definitions->GetItem(d)) : nullptr);
    if (resultats)
        resultats->RecupereCotesPrecedentes(definitions);
    for (int d = 0; d < definitions->Count(); ++d) {
        TEpreuveIntegreeClasse *def = definitions->GetItem(d);
        // The printed slot is the number stored in the definition, not its position in the list;
        // two definitions with one number would share their variables.
        const QString t = NumE(def->NumEpreuve);
        if (def->TypeEvaluation == kEpreuveFormative)
            Pose(v, QStringLiteral("EvalForm") + t, QStringLiteral("1"));
        if (def->TypeEvaluation == kEpreuveCertificative)
            Pose(v, QStringLiteral("EvalCert") + t, QStringLiteral("1"));
        if (def->DateEpreuve.Value() != 0)
            Pose(v, QStringLiteral("EIDATE") + t, FormatDateShortYY(def->DateEpreuve));
        // A null subject is skipped but keeps its place: if the second of three is null, the third
        // is still EIMAT3.
        for (int s = 0; s < matieres.size(); ++s)
            if (matieres.at(s).second && def->HasMatiere(matieres.at(s).second))
                Pose(v, QStringLiteral("EIMAT") + NumE(s + 1) + QStringLiteral("P") + t, QStringLiteral("1"));
        const TEpreuveIntegree *r = trouves.at(d);
        // Without a result the flags keep the zeros posed above, and the mark, comment and result
        // names are not posed.
        if (!r)
            continue;
        Pose(v, QStringLiteral("EIPROD") + t, r->CoteProduction);
        Pose(v, QStringLiteral("EIDOSS") + t, r->CoteDossier);
        Pose(v, QStringLiteral("EIORAL") + t, r->CoteOrale);
        Pose(v, QStringLiteral("EISTAG") + t, r->CoteStage);
        Pose(v, QStringLiteral("EIDIVE") + t, r->CoteDivers);
        // The outcome is posed twice, as a letter here and as a word in EIRESULTAT below. A value
        // other than 0 or 1 prints a space in both, so the two choices must stay in step.
        Pose(v, QStringLiteral("EIRESU") + t,
             r->Resultat == 0   ? QStringLiteral("E")
             : r->Resultat == 1 ? QStringLiteral("R")
                                : QStringLiteral(" "));
        // The flags are raised only by a cross; another mark leaves the zero. The placement and
        // miscellaneous marks have no such flag.
        if (EstCroix(r->CotePrestation))
            Pose(v, QStringLiteral("EIPrestation") + t, QStringLiteral("1"));
        if (EstCroix(r->CoteProduction))
            Pose(v, QStringLiteral("EIProduction") + t, QStringLiteral("1"));
        if (EstCroix(r->CoteDossier))
            Pose(v, QStringLiteral("EIDossier") + t, QStringLiteral("1"));
        if (EstCroix(r->CoteOrale))
            Pose(v, QStringLiteral("EIEpreuveOral") + t, QStringLiteral("1"));
        Pose(v, QStringLiteral("EICOMMENTAIRE") + t, r->Commentaire);
        Pose(v, QStringLiteral("EIRESULTAT") + t,
             r->Resultat == 0   ? QStringLiteral("Non")
             : r->Resultat == 1 ? QStringLiteral("Oui")
                                : QStringLiteral(" "));
    }
}

// Numbers the units by their place in the list returned for the pupil's option, level and year,
// then adds their results. Without the pupil's unit record or its unit list, nothing is posed, not
// even the total.
void AjouteVariablesUnitesQualification(TEleve *eleve, QStringList &sortie)
{
    if (!eleve)
        return;
    TEleveUAAs *resultats = eleve->GetUAAs();
    TListeUAA *liste = resultats ? resultats->ListeUAA : nullptr;
    if (!liste)
        return;
    TListeVariables v(sortie);
    const tEtudeEleve etude = eleve->GetEtude();
    const int annee = eleve->Ecole ? eleve->Ecole->AnneeScolaire : etude.ANNEE_SCOLAIRE;
    TListeTextesUAA unites;
    liste->ListeUAAsOption(etude.CODE_OPTION_GRP, NiveauClasse(eleve), etude.CEFA_ANNEE_DEGRE, annee, unites);
    // Null entries are counted as well, and those skipped in the loop keep their position, so
    // numbers may have gaps but stay within this total.
    Pose(v, QStringLiteral("TotalUQ"), NumE(int(unites.size())));
    QMap<QString, QList<int>> qualifications; // label -> unit numbers, for the one school
    const bool libelles = EcoleLibellesQualifications() && (etude.CODE_OPTION_GRP == QLatin1String("8123") ||
                                                            etude.CODE_OPTION_GRP == QLatin1String("8217"));
    for (int u = 0; u < unites.size(); ++u) {
        const TDetailUAA *unite = unites.at(u).second;
        if (!unite)
            continue;
        const QString su = NumE(u + 1);
        Pose(v, QStringLiteral("EI") + su, NumE(unite->NUM_UUA));
        const QString uaa = unite->GetLibelleUAA();
        Pose(v, QStringLiteral("EILIBELLE") + su, EstBlanc(uaa) ? unite->LIBELLE_UQ : uaa);
        Pose(v, QStringLiteral("EI") + su + QStringLiteral("ANNEEVALID"), NumE(unite->ANNEE_VALIDATION));
        Pose(v, QStringLiteral("EIMOD") + su,
             unite->FLG_INTERNE ? unite->ABREVIATION_UQ : unite->PROFIL_FORMATION);
        // Trimming the label brings units of one qualification together even when stray spaces
        // differ.
        if (libelles && !EstBlanc(unite->LIBELLE_UQ))
            qualifications[unite->LIBELLE_UQ.trimmed()] << unite->NUM_UUA;

        // Poses nothing when no result is found, so a missing result leaves its DATE name absent.
        // What is printed under DATE is the RESULTAT field.
        const auto date = [&](int niveau, bool complementaireFlag, int moment, int k) {
            if (const TEleveUAA *r = resultats->Find(unite, niveau, moment, complementaireFlag))
                Pose(v, QStringLiteral("EIMOD") + su + QStringLiteral("DATE") + NumE(k), r->RESULTAT);
        };
        // Four levels of three moments fill DATE1 to DATE12: level 2, moment 3 gives (2 - 1) × 3 +
        // 3 = 6. The blocks below are then skipped, so no AN summary is posed for these pupils.
        if (etude.FlgArticle45) {
            for (int niveau = 1; niveau <= 4; ++niveau)
                for (int m = 1; m <= 3; ++m)
                    date(niveau, false, m, (niveau - 1) * 3 + m);
            continue;
        }
        // A block takes three DATE numbers from premier on: level 6 with the flag set, moment 2,
        // is 13 + 2 - 1 = DATE14. Level 7 reuses DATE1 to DATE6 of level 4, and its first block
        // reuses AN5, so it must come last for its results to be posed after theirs.
        const struct
        {
            int niveau;
            bool complementaireFlag;
            int premier; // the first DATE number
            int an;
        } blocs[] = {{4, false, 1, 1}, {4, true, 4, 2},  {5, false, 7, 3}, {6, false, 10, 4},
                     {6, true, 13, 5}, {7, false, 1, 5}, {7, true, 4, 6}};
        for (const auto &b : blocs) {
            for (int m = 1; m <= 3; ++m)
                date(b.niveau, b.complementaireFlag, m, b.premier + m - 1);
            const QString resume = resultats->GetResultat(unite, b.niveau, b.complementaireFlag);
            // An empty summary is not posed, so for the shared AN5 an empty one from level 7 does
            // not follow that of level 6.
            if (!resume.isEmpty())
                Pose(v, QStringLiteral("EI") + su + QStringLiteral("AN") + NumE(b.an), resume);
        }
    }
    if (!qualifications.isEmpty()) {
        QString texte;
        // QMap iterates in key order, so qualifications come out sorted by label while unit
        // numbers keep list order. Units 1 and 3 of one label give "label : UAA 1, 3" and a line
        // break.
        for (auto it = qualifications.cbegin(); it != qualifications.cend(); ++it) {
            QStringList numeros;
            for (int n : it.value())
                numeros << NumE(n);
            texte += it.key() + QStringLiteral(" : UAA ") + numeros.join(QStringLiteral(", ")) +
                     QStringLiteral("\r\n");
        }
        Pose(v, QStringLiteral("LibelleUniteQualification"), texte);
    }
}

// Goes from general criteria to the grid's indicators, then to the pupil's evaluation of each.
// Option and orientation select the grid lines and are used again to find the evaluations, so both
// lookups must receive the same pair.
void AjouteVariablesCriteresPVE(TEleve *eleve, QStringList &sortie, int periode)
{
    if (!eleve)
        return;
    TEleveUAAs *uaas = eleve->GetUAAs();
    TListeUAA *liste = uaas ? uaas->ListeUAA : nullptr;
    if (!liste)
        return;
    TListeVariables v(sortie);
    const tEtudeEleve etude = eleve->GetEtude();
    const QString typeEtude = TypeEtudePVE(eleve);
    const QString option = etude.CODE_OPTION_GRP;
    const int annee = eleve->Ecole ? eleve->Ecole->AnneeScolaire : etude.ANNEE_SCOLAIRE;
    // Periods 3 and 5 both read moment 3, period 2 reads moment 2, and other values, 4 included,
    // fall back to moment 1.
    int moment = 1;
    if (periode == 2)
        moment = 2;
    else if (periode == 3 || periode == 5)
        moment = 3;

    // Stays empty without a school or its grids; the criterion names are still posed, with no
    // indicator under them.
    QList<TEvaluationPVEGrille *> grille;
    if (eleve->Ecole)
        if (TEvaluationsPVEGrilles *grilles = eleve->Ecole->GetEvaluationsPVEGrilles())
            grilles->GetListe(typeEtude, option, grille);
    TUUAsIndicateurs *indicateurs = liste->GetIndicateurs();
    TEvaluationsPVEEleve *evaluations = eleve->GetEvaluationsPVE();

    QList<TUUACritere *> criteres;
    liste->GetCriteresGeneraux(criteres);
    for (int n = 0; n < criteres.size(); ++n) {
        const TUUACritere *critere = criteres.at(n);
        const QString sn = NumE(n + 1);
        Pose(v, QStringLiteral("NomCritere") + sn, critere->LIBELLE);
        // Counts the indicators kept for this criterion, in grid order. If the grid holds
        // indicators of criteria 1, 2 and 1, they become C1IND1, C2IND1 and C1IND2.
        int k = 0;
        for (const TEvaluationPVEGrille *g : grille) {
            const TUUAIndicateur *indicateur =
                indicateurs ? indicateurs->FindById(g->INDICATEUR_ID) : nullptr;
            // Drops grid lines whose indicator is unknown or belongs to another criterion, before
            // the counter moves, so the IND numbers have no gaps.
            if (!indicateur || indicateur->UAA_CRITERE_ID != critere->Id)
                continue;
            const QString suffixe = sn + QStringLiteral("IND") + NumE(++k);
            Pose(v, QStringLiteral("C") + suffixe, indicateur->LIBELLE);
            Pose(v, QStringLiteral("ANC") + suffixe, NumE(g->ANNEE_ETUDE));
            const TEvaluationPVEEleve *e =
                evaluations ? evaluations->Find(typeEtude, option, indicateur->Id, moment, annee) : nullptr;
            // The label and study year are already posed by now, so an indicator not yet evaluated
            // prints without its three results.
            if (!e)
                continue;
            Pose(v, QStringLiteral("ELC") + suffixe, e->RESULTAT_ELEVE);
            Pose(v, QStringLiteral("ECC") + suffixe, e->RESULTAT_ECOLE);
            Pose(v, QStringLiteral("ENC") + suffixe, e->RESULTAT_ENTREPRISE);
        }
    }
    TBulletinEleve *bulletin = eleve->GetBulletin();
    // The comment is looked up by the moment worked out above, not by the requested period: a call
    // for period 5 reads the comment of period 3.
    const TBulletinElevePeriode *p = bulletin ? bulletin->GetPeriodes()->GetByNum(moment) : nullptr;
    if (p)
        Pose(v, QStringLiteral("CommentairePVE"), p->COMMENTAIRE_PVE);
}
