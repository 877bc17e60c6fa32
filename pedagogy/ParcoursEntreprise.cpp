/*
 * Checks and stores the indicators chosen for each criterion of a course of study, then the
 * results pupils obtain on them and the jury's decision. ValideAttribution has to be called before
 * EnregistreAttribution, as ValideResultat before EnregistreResultat, because the storing
 * functions check nothing themselves. Attributions are changed inside a save transaction, whereas
 * results and decisions are added to their own list, which is saved at once. Graphiques reads
 * attributions and results back to fill a fixed grid of criteria and indicators.
 */
#include "pedagogy/ParcoursEntreprise.h"

#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/SchoolServices.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/RapportsPVE.h"

#include <QDate>
#include <QStringList>

namespace ParcoursEntreprise {

bool EstEligible(const QString &classeCode)
{
    static const QStringList codes = {
        QStringLiteral("DQ 4"), QStringLiteral("R DQ 4"), QStringLiteral("R D2 P 45"),
        QStringLiteral("DQ 5"), QStringLiteral("R DQ 5"), QStringLiteral("R D3 P 45"),
        QStringLiteral("DQ 6"), QStringLiteral("R DQ 6"), QStringLiteral("DFP 6")};
    // The search is case-sensitive and matches anywhere in the class code, spaces included: "DQ 5
    // A" is eligible, "DQ5" is not.
    for (const QString &c : codes)
        if (classeCode.contains(c))
            return true;
    return false;
}

bool ValideResultat(QString &texte)
{
    // The caller's text is trimmed even when it is refused: " 2 " becomes "2" and passes, "4"
    // fails. An empty text passes, so a result can be cleared.
    texte = texte.trimmed();
    return texte.isEmpty() || texte == QLatin1String("1") || texte == QLatin1String("2") ||
           texte == QLatin1String("3");
}

QString MessageValeursAutorisees()
{
    return QStringLiteral("Les valeurs autorisées sont :\n1 = en deçà de l'attendu\n"
                          "2 = correspond à l'attendu\n3 = au-delà de l'attendu");
}

// Returns the first rule broken, or an empty string when the list is accepted. The order of the
// tests therefore decides which message is shown.
QString RaisonRefus(const TListeIndicateurs &liste)
{
    if (liste.size() >= 5)
        return QStringLiteral("Un maximum de 4 indicateurs peut être attribué.");
    int propres = 0;
    // Index a counts the rows of year 4 + a, that is years 4, 5 and 6.
    int parAnnee[3] = {0, 0, 0};
    for (const TLigneIndicateur &l : liste) {
        if (l.second && l.second->FLG_CUSTOM)
            ++propres;
        // Only the exact texts count: "456" and "4,5,6" belong to no year.
        for (int a = 0; a < 3; ++a)
            if (l.first == QString::number(4 + a))
                ++parAnnee[a];
    }
    if (propres >= 2)
        return QStringLiteral("Un seul indicateur personnalisé est autorisé.");
    // This also refuses an empty list, which passes the two tests above.
    if (parAnnee[0] == 0)
        return QStringLiteral("Au moins un indicateur est obligatoire en 4e année.");
    // Years "4", "4", "5", "5" are accepted; "4", "5", "5", "5" is refused for year 5.
    for (int a = 0; a < 3; ++a)
        if (parAnnee[a] >= 3)
            return QStringLiteral("Un maximum de 2 indicateurs peuvent être choisi en %1e année.").arg(4 + a);
    return QString();
}

int ValideAttribution(const std::array<TListeIndicateurs, kNbCriteres> &listes, QString &message)
{
    message.clear();
    // Leaving every criterion empty is accepted. As soon as one holds an indicator the others are
    // checked as well, and an empty one then fails for want of a year 4 indicator.
    if (std::all_of(listes.begin(), listes.end(), [](const TListeIndicateurs &l) { return l.isEmpty(); }))
        return -1;
    for (int c = 0; c < kNbCriteres; ++c) {
        const QString raison = RaisonRefus(listes[c]);
        if (!raison.isEmpty()) {
            // The message counts criteria from 1, while the returned index counts from 0 and can
            // be used directly on `listes`.
            message = QStringLiteral("Pour le critère n°%1 : ").arg(c + 1) + raison;
            return c;
        }
    }
    return -1;
}

TListeIndicateurs AttributionsRetirees(const TListeIndicateurs &ouverture,
                                       const std::array<TListeIndicateurs, kNbCriteres> &listes)
{
    TListeIndicateurs retirees;
    for (const TLigneIndicateur &o : ouverture) {
        bool garde = false;
        for (const TListeIndicateurs &l : listes)
            for (const TLigneIndicateur &t : l)
                if (t.second == o.second && t.first == o.first)
                    garde = true;
        if (!garde)
            retirees.append(o);
    }
    return retirees;
}

void EnregistreAttribution(TEcole &ecole, const tEtudeEleve &etude, const TListeIndicateurs &ouverture,
                           const std::array<TListeIndicateurs, kNbCriteres> &listes)
{
    TSaveTransaction transaction;
    transaction.Track(*ecole.GetEvaluationsPVEGrilles());
    // Removals come before additions. An indicator whose year changed is in both sets, and the
    // removal names only the indicator, so run last it would target the row just added.
    for (const TLigneIndicateur &r : AttributionsRetirees(ouverture, listes))
        ecole.SupprimeIndicateurPVE(etude, r.second);
    for (const TListeIndicateurs &l : listes)
        ecole.AjouteIndicateursPVE(etude, l);
    transaction.Commit();
}

void SupprimeAttribution(TEcole &ecole, const tEtudeEleve &etude, const TListeIndicateurs &ouverture)
{
    TSaveTransaction transaction;
    transaction.Track(*ecole.GetEvaluationsPVEGrilles());
    // Works from the rows present at opening, so choices made since then and not stored play no
    // part.
    for (const TLigneIndicateur &o : ouverture)
        ecole.SupprimeIndicateurPVE(etude, o.second);
    transaction.Commit();
}

void MarqueIndicateursModifies()
{
    // The stored parameter and the value in memory are set together, so that readers of either one
    // agree.
    SetParameter(QStringLiteral("LMV_INDICA"), QStringLiteral("1"));
    GlobalParams.LMV_INDICA = true;
}

tEtudeEleve EtudePVE(TEleve &eleve)
{
    tEtudeEleve etude = eleve.GetEtude();
    // The option group code is completed only when blank, and on the local value that is returned.
    if (etude.CODE_OPTION_GRP.trimmed().isEmpty())
        etude.CODE_OPTION_GRP = eleve.GetCodeOptionGroupe();
    return etude;
}

// Null when no evaluation matches the form, option, indicator, period and school year together.
TEvaluationPVEEleve *TrouveEvaluation(TEleve &eleve, int indicateurId, int periode)
{
    return eleve.GetEvaluationsPVE()->Find(RapportsPVE::FormePVE(&eleve), RapportsPVE::OptionPVE(&eleve),
                                           indicateurId, periode, eleve.AnneeScolaire);
}

void EnregistreResultat(TEcole &ecole, TEleve &eleve, int indicateurId, int periode, int colonne,
                        const QString &valeur)
{
    TEvaluationsPVEEleve *liste = eleve.GetEvaluationsPVE();
    TEvaluationPVEEleve *e = TrouveEvaluation(eleve, indicateurId, periode);
    // Owns a new evaluation until it is handed to the list, so it is freed if something throws
    // before that.
    std::unique_ptr<TEvaluationPVEEleve> nouvelle;
    if (!e) {
        nouvelle = std::make_unique<TEvaluationPVEEleve>();
        e = nouvelle.get();
    }
    // These are the fields TrouveEvaluation searches by; a new evaluation needs them all to be
    // found again next time.
    e->ELEVE_ID = eleve.ELEVE_ID;
    e->TYPE_ETUDE = RapportsPVE::FormePVE(&eleve);
    e->NUM_OPTION = RapportsPVE::OptionPVE(&eleve);
    e->ANNEE_SCOLAIRE = eleve.AnneeScolaire;
    e->PERIODE = periode;
    e->INDICATEUR_ID = indicateurId;
    const TDateTime maintenant = ecole.GetDateServeur();
    // Column 1 is the pupil, 2 the school and any other the company. Only that party's result and
    // date are changed, so the other two keep theirs.
    switch (colonne) {
    case 1:
        e->RESULTAT_ELEVE = valeur;
        e->DATE_MODIF_ELEVE = maintenant;
        break;
    case 2:
        e->RESULTAT_ECOLE = valeur;
        e->DATE_MODIF_ECOLE = maintenant;
        break;
    default:
        e->RESULTAT_ENTREPRISE = valeur;
        e->DATE_MODIF_ENTREPRISE = maintenant;
        break;
    }
    // An evaluation already found is passed to Add again, while release() gives up ownership of a
    // new one.
    liste->Add(nouvelle ? nouvelle.release() : e);
    liste->Save();
}

void EnregistreDecisionJury(TEcole &ecole, TEleve &eleve, const TDecisionJury &decision)
{
    TResultatsPVE *resultats = ecole.GetResultatsPVE();
    TResultatPVE *r = resultats->FindByEleve(eleve.ELEVE_ID);
    std::unique_ptr<TResultatPVE> nouveau;
    if (!r) {
        nouveau = std::make_unique<TResultatPVE>();
        r = nouveau.get();
    }
    r->ELEVE_ID = eleve.ELEVE_ID;
    // The four fields are overwritten together, so `decision` must also carry the values that have
    // not changed.
    r->SUJET_EVALUATION = decision.Sujet;
    r->COMMENTAIRE_JURY = decision.Commentaire;
    r->TYPE_RESULTAT_PROD_ECRIT = decision.ProdEcrite;
    r->TYPE_RESULTAT_PROD_ORALE = decision.ProdOrale;
    resultats->Add(nouveau ? nouveau.release() : r);
    resultats->Save();
}

QList<TUUACritere *> CriteresGeneraux(TEcole &ecole)
{
    QList<TUUACritere *> criteres;
    ecole.GetListeUAA()->GetCriteresGeneraux(criteres);
    return criteres;
}

TGraphiquesPVE Graphiques(TEcole &ecole, TEleve &eleve)
{
    // Cells start out zeroed or at their defaults, so those without an indicator keep that state.
    TGraphiquesPVE graphiques{};
    const tEtudeEleve etude = EtudePVE(eleve);
    for (TUUACritere *critere : CriteresGeneraux(ecole)) {
        const int c = critere->NUMERO;
        // NUMERO counts from 1 and indexes the grid as c - 1, so a number outside the grid has to
        // be skipped.
        if (c < 1 || c > kNbCriteres)
            continue;
        TListeIndicateurs liste;
        ecole.GetIndicateursPVE(etude, critere, liste);
        for (int k = 0; k < liste.size() && k < kNbIndicateurs; ++k) {
            TGraphiquePVE &g = graphiques[c - 1][k];
            g.Visible = true;
            g.Libelle = liste.at(k).second->LIBELLE;
            // Only the results of period 3 are charted. Without any, the cell stays visible with
            // its label and default values.
            const TEvaluationPVEEleve *e = TrouveEvaluation(eleve, liste.at(k).second->Id, 3);
            if (RapportsPVE::HasResultatsPVE(e)) {
                g.Ecole = RapportsPVE::ValeurResultatPVE(e->RESULTAT_ECOLE);
                g.Entreprise = RapportsPVE::ValeurResultatPVE(e->RESULTAT_ENTREPRISE);
                g.Eleve = RapportsPVE::ValeurResultatPVE(e->RESULTAT_ELEVE);
            }
        }
    }
    return graphiques;
}

int PeriodeInitiale(int anneeScolaire, TDateTime aujourdhui, int nbPeriodes)
{
    if (nbPeriodes <= 0)
        return -1;
    // The comparison is strict: 8 June still gives the first period and 9 June the final one. The
    // result is an index from 0, capped for short lists: with 2 periods it is 1 rather than 2.
    const bool finale = aujourdhui.ToDate() > QDate(anneeScolaire, 6, 8);
    return finale ? std::min(2, nbPeriodes - 1) : 0;
}

} // namespace ParcoursEntreprise
