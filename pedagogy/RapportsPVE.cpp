/*
 * Turns pupils' ratings, comments, internships and unit results into name=value trees for three
 * printouts. The ratings object is built first for the pupils being printed; the card and
 * portfolio builders then look up each indicator in it through Find, keyed by form, option,
 * indicator, period and year. Both take their indicators from the school's lists, under a study
 * that carries the grouped option. The end-of-pathway builder needs no ratings and works from the
 * jury decisions alone. Reading ahead is meant to come before building, and releasing a pupil's
 * caches after his nodes are made, since the nodes hold their own strings.
 */
#include "pedagogy/RapportsPVE.h"

#include "core/GlobalRecords.h"
#include "core/GridCodes.h"
#include "core/SqlValues.h"
#include "core/base/DateRoutines.h"
#include "internships/Class_Stages.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

namespace RapportsPVE {

namespace {

// Pupils read by one statement of the ratings' read-ahead.
constexpr int kPVEParLecture = 256;
// Positions each criterion owns in the portfolio's flat chart array: with 12 charts, criteria 1 to
// 3 get four each.
constexpr int kIndicateursParCritere = 4;

// A pupil may have no class; his label is then empty and the reports still print.
QString ClassePVE(const TEleve *eleve)
{
    return eleve->Classe ? eleve->Classe->GetLibelle() : QString();
}

// The identity lines every report puts on the pupil's node.
TNoeudRapport NoeudElevePVE(TEcole &ecole, TEleve *eleve)
{
    TNoeudRapport n;
    n.Pose(QStringLiteral("NOMELEVE"), eleve->GetNomMajuscule());
    n.Pose(QStringLiteral("PRENOMELEVE"), eleve->PRENOM);
    n.Pose(QStringLiteral("ANNEESCOLAIRE"), ecole.GetLibelleAnneeScolaire());
    n.Pose(QStringLiteral("Classe"), ClassePVE(eleve));
    return n;
}

// The card period's PVE comment; empty without model, card or period (the
// pupil is then told among those without comment).
QString CommentairePeriodePVE(TEleve *eleve, int periodeIndex)
{
    // Both a missing card model and a missing card are signalled by exceptions. They count here as
    // "no comment", so one such pupil does not stop the print of the others; any other exception
    // still goes up to the caller.
    try {
        TBulletinEleve *bulletin = eleve->GetBulletin();
        TBulletinElevePeriodes *periodes = bulletin ? bulletin->GetPeriodes() : nullptr;
        // The card may hold fewer periods than the index asks for, so the bound is checked against
        // its own count.
        if (!periodes || periodeIndex < 0 || periodeIndex >= periodes->Count())
            return QString();
        return periodes->GetItem(periodeIndex)->COMMENTAIRE_PVE;
    } catch (const ENoModeleBulletinAssigned &) {
        return QString();
    } catch (const ENoBulletinEleve &) {
        return QString();
    }
}

// Each pair holds a text, printed by the card under "ANC", and the indicator itself. The callers
// read the pointers and never delete them.
QList<QPair<QString, TUUAIndicateur *>> IndicateursCritere(TEcole &ecole, const tEtudeEleve &etude,
                                                           const TUUACritere *critere)
{
    QList<QPair<QString, TUUAIndicateur *>> liste;
    ecole.GetIndicateursPVE(etude, critere, liste);
    return liste;
}

// The study with the grid's grouped option, as the window keys the grid.
tEtudeEleve EtudePVE(TEleve *eleve)
{
    tEtudeEleve etude = eleve->GetEtude();
    // Only this copy of the study gets the grouped option. It must be the same option Find
    // compares with NUM_OPTION, or the indicators listed and the ratings looked up would belong to
    // different grids.
    etude.CODE_OPTION_GRP = OptionPVE(eleve);
    return etude;
}

// The criteria do not depend on the pupil, so the card reads them once before its loop over the
// pupils.
QList<TUUACritere *> CriteresGenerauxPVE(TEcole &ecole)
{
    QList<TUUACritere *> criteres;
    ecole.GetListeUAA()->GetCriteresGeneraux(criteres);
    return criteres;
}

} // namespace

// The order must follow TRapportPVE, because the index chosen in this list is the report number.
const QStringList &NomsRapportsPVE()
{
    static const QStringList noms{
        QStringLiteral("Bulletin PVE"),
        QStringLiteral("Evaluation de fin de parcours pour l'UAA PVE"),
        QStringLiteral("Portfolio de fin de 6e année – Parcours vers l'entreprise"),
    };
    return noms;
}

// Takes the zero-based list index, whereas the ratings store periods from 1: index 0 is "1re
// période" and PERIODE 1.
QString LibellePeriodePVE(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral("1re période");
    case 1:
        return QStringLiteral("2e période");
    case 2:
        return QStringLiteral("3e période");
    default:
        return QString();
    }
}

double ValeurResultatPVE(const QString &resultat)
{
    bool ok = false;
    // Blanks around the number are dropped first, so " 7.5 " gives 7.5, while an empty or
    // non-numeric rating gives 0. A chart value of 0 therefore does not tell "rated 0" from "not a
    // number"; HasResultatsPVE tells whether something was entered.
    const double v = resultat.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// Accepts null, so the result of Find can be passed straight in.
bool HasResultatsPVE(const TEvaluationPVEEleve *evaluation)
{
    return evaluation && (!evaluation->RESULTAT_ELEVE.trimmed().isEmpty() ||
                          !evaluation->RESULTAT_ECOLE.trimmed().isEmpty() ||
                          !evaluation->RESULTAT_ENTREPRISE.trimmed().isEmpty());
}

QString FormePVE(TEleve *eleve)
{
    const tEtudeEleve etude = eleve->GetEtude();
    // The teaching type comes from the class when there is one and from the study otherwise; the
    // class code and article-45 flag come from the study in both cases.
    const int type = eleve->Classe ? eleve->Classe->TypeEnseignement : etude.TYPE_ENSEIGNEMENT;
    return FormSectionCode(type, etude.CLASSE_CODE, etude.FlgArticle45);
}

// Trimmed because Find compares it with NUM_OPTION by exact equality.
QString OptionPVE(TEleve *eleve)
{
    return eleve->GetCodeOptionGroupe().trimmed();
}

// ---------------------------------------------------------------- ratings

TEvaluationsPVERapport::TEvaluationsPVERapport(int anneeScolaire, const QList<TEleve *> &eleves)
    : m_annee(anneeScolaire)
{
    // For one pupil or none nothing is read here: m_lues stays false and Find goes to the pupil's
    // own list.
    if (eleves.size() < 2)
        return;
    m_lues = true;
    // The same placeholder text serves every batch, so it is built once, for the full batch size.
    static const TListeEntiersSql places(QStringLiteral("e"), kPVEParLecture);
    // 600 pupils give three statements, of 256, 256 and 88 pupils.
    for (qsizetype debut = 0; debut < eleves.size(); debut += kPVEParLecture) {
        const QList<TEleve *> lot = eleves.mid(debut, kPVEParLecture);
        TQueryInternal q;
        q.SetRequestLive(false);
        // The form and option are not filtered here but in Find, since they differ from pupil to
        // pupil. The order by identifier makes the lowest one come first in each pupil's list.
        q.SQL().Add(QStringLiteral("SELECT * FROM EVALUATION_PVE_ELEVE WHERE ANNEE_SCOLAIRE = :iAnnee AND "
                                   "ELEVE_ID IN (") +
                    places.Places() + QStringLiteral(") ORDER BY EVALUATION_PVE_ELEVE_ID"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(anneeScolaire);
        // The last batch is often shorter than the placeholder list, hence the actual count passed
        // along.
        places.Lie(q, lot.size(), [&lot](int i) { return lot[i]->ELEVE_ID; });
        q.Open();
        while (!q.Eof()) {
            auto *e = new TEvaluationPVEEleve;
            e->Id = q.FieldByName(QStringLiteral("EVALUATION_PVE_ELEVE_ID")).AsInteger();
            e->ELEVE_ID = q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
            e->TYPE_ETUDE = q.FieldByName(QStringLiteral("TYPE_ETUDE")).AsString();
            e->NUM_OPTION = q.FieldByName(QStringLiteral("NUM_OPTION")).AsString();
            e->ANNEE_SCOLAIRE = q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).AsInteger();
            e->PERIODE = q.FieldByName(QStringLiteral("PERIODE")).AsInteger();
            e->INDICATEUR_ID = q.FieldByName(QStringLiteral("INDICATEUR_ID")).AsInteger();
            e->RESULTAT_ELEVE = q.FieldByName(QStringLiteral("RESULTAT_ELEVE")).AsString();
            e->RESULTAT_ECOLE = q.FieldByName(QStringLiteral("RESULTAT_ECOLE")).AsString();
            e->RESULTAT_ENTREPRISE = q.FieldByName(QStringLiteral("RESULTAT_ENTREPRISE")).AsString();
            // From here the row belongs to this object, and the destructor frees it.
            m_parEleve[e->ELEVE_ID].append(e);
            q.Next();
        }
    }
}

TEvaluationsPVERapport::~TEvaluationsPVERapport()
{
    for (const QList<TEvaluationPVEEleve *> &liste : std::as_const(m_parEleve))
        qDeleteAll(liste);
}

// The row returned belongs either to this object or, for a single pupil, to the pupil's own list:
// callers must not delete it, nor keep it once that owner has let it go. When several pupils were
// read, one who was not in the constructor's list has no ratings here and gets null.
const TEvaluationPVEEleve *TEvaluationsPVERapport::Find(TEleve *eleve, int indicateurId, int periode) const
{
    const QString forme = FormePVE(eleve);
    const QString option = OptionPVE(eleve);
    if (!m_lues)
        return eleve->GetEvaluationsPVE()->Find(forme, option, indicateurId, periode, m_annee);
    // Should several rows match, the first one wins, which is the one with the lowest identifier.
    for (const TEvaluationPVEEleve *e : m_parEleve.value(eleve->ELEVE_ID))
        if (e->TYPE_ETUDE == forme && e->NUM_OPTION == option && e->INDICATEUR_ID == indicateurId &&
            e->PERIODE == periode && e->ANNEE_SCOLAIRE == m_annee)
            return e;
    return nullptr;
}

void PrechargePVE(const QList<TEleve *> &eleves, int rapport, int periodeIndex)
{
    // Nothing is printed without a period (the card, the portfolio).
    if (eleves.size() < 2 || periodeIndex < 0 || periodeIndex > 2)
        return;
    // Cards are numbered from period 1, hence the added 1. The end-of-pathway report has no branch
    // and reads nothing ahead.
    if (rapport == rpBulletinPVE)
        PrechargeBulletins(eleves, periodeIndex + 1);
    else if (rapport == rpPortfolio) {
        TStages::Precharge(eleves);
        TEleveUAAs::Precharge(eleves);
    }
}

QList<QPair<QString, QString>> VariablesEcolePVE(TEcole &ecole)
{
    return {
        {QStringLiteral("NomEcoleOfficiel"), GlobalParams.NOM_OFFIC},
        {QStringLiteral("AdresseEcole"), GlobalParams.ADRS_ECOLE},
        {QStringLiteral("CPEcole"), GlobalParams.CP_ECOLE},
        {QStringLiteral("LocaliteEcole"), GlobalParams.LOCA_ECOLE},
        {QStringLiteral("DateFinAnnee"), FormatDateLong(ecole.GetDateFinAnnee())},
    };
}

// ---------------------------------------------------------------- the PVE card

TBulletinsPVE BulletinsPVE(TEcole &ecole, const QList<TEleve *> &eleves, int periodeIndex,
                           const TEvaluationsPVERapport &evaluations)
{
    // Each pupil ends in one of three ways: his node is kept, his name goes to SansCommentaire, or
    // his node is dropped because a criterion has no indicator in his grid.
    TBulletinsPVE resultat;
    if (periodeIndex < 0 || periodeIndex > 2)
        return resultat;
    const QList<TUUACritere *> criteres = CriteresGenerauxPVE(ecole);
    for (TEleve *eleve : eleves) {
        TNoeudRapport n = NoeudElevePVE(ecole, eleve);
        n.Pose(QStringLiteral("LibellePeriode"), LibellePeriodePVE(periodeIndex));
        n.Pose(QStringLiteral("OrientationEleve"), eleve->GetLibelleOfficielEtude());
        const QString commentaire = CommentairePeriodePVE(eleve, periodeIndex);
        // A comment made only of blanks counts as missing. The test comes before the criteria, so
        // no indicator is looked up for a pupil who will not be printed.
        if (commentaire.trimmed().isEmpty()) {
            resultat.SansCommentaire << eleve->GetNomPrenom() + QStringLiteral(" (") + ClassePVE(eleve) +
                                            QLatin1Char(')');
            continue;
        }
        n.Pose(QStringLiteral("CommentairePVE"), commentaire);
        const tEtudeEleve etude = EtudePVE(eleve);
        bool complet = true;
        for (int c = 1; c <= criteres.size() && complet; ++c) {
            const TUUACritere *critere = criteres[c - 1];
            n.Pose(QStringLiteral("NomCritere") + QString::number(c), critere->LIBELLE);
            const QList<QPair<QString, TUUAIndicateur *>> indicateurs =
                IndicateursCritere(ecole, etude, critere);
            // One criterion without indicators is enough to drop the whole node. The pupil is not
            // added to SansCommentaire, which lists missing comments only.
            if (indicateurs.isEmpty()) {
                complet = false;
                break;
            }
            for (int j = 1; j <= indicateurs.size(); ++j) {
                // Built from list positions, not from the criterion's NUMERO: the third indicator
                // of the second criterion gives "2IND3", hence "C2IND3" and "ANC2IND3".
                const QString suffixe = QString::number(c) + QStringLiteral("IND") + QString::number(j);
                const TUUAIndicateur *indicateur = indicateurs[j - 1].second;
                n.Pose(QStringLiteral("C") + suffixe, indicateur->LIBELLE);
                n.Pose(QStringLiteral("ANC") + suffixe, indicateurs[j - 1].first);
                // Without a row the three rating names are not put on the node at all, while the
                // indicator's label still is.
                if (const TEvaluationPVEEleve *e =
                        evaluations.Find(eleve, indicateur->Id, periodeIndex + 1)) {
                    n.Pose(QStringLiteral("ELC") + suffixe, e->RESULTAT_ELEVE);
                    n.Pose(QStringLiteral("ECC") + suffixe, e->RESULTAT_ECOLE);
                    n.Pose(QStringLiteral("ENC") + suffixe, e->RESULTAT_ENTREPRISE);
                }
            }
        }
        if (complet) {
            // Node and identifier are added together, so entry i of EleveIds is always the key of
            // entry i of Eleves.
            resultat.Eleves << n;
            resultat.EleveIds << eleve->ELEVE_ID;
        }
    }
    return resultat;
}

QString AvertissementSansCommentaire(const QStringList &noms)
{
    if (noms.isEmpty())
        return QString();
    constexpr int kNomsMax = 10;
    QString texte = QStringLiteral("Un commentaire de période est obligatoire pour les évaluations PVE.\n\n"
                                   "Les bulletins des élèves suivants n'ont pas été imprimés :\n");
    texte += noms.mid(0, kNomsMax).join(QLatin1Char('\n'));
    // With 13 names, ten are listed and the last line reads "plus 3 élève(s)"; with exactly ten
    // there is no such line.
    if (noms.size() > kNomsMax)
        texte +=
            QStringLiteral("\nplus ") + QString::number(noms.size() - kNomsMax) + QStringLiteral(" élève(s)");
    return texte;
}

// ---------------------------------------------------------------- end of pathway

QList<TNoeudRapport> FinsDeParcours(TEcole &ecole, const QList<TEleve *> &eleves)
{
    QList<TNoeudRapport> noeuds;
    TResultatsPVE *decisions = ecole.GetResultatsPVE();
    for (TEleve *eleve : eleves) {
        TNoeudRapport n = NoeudElevePVE(ecole, eleve);
        n.Pose(QStringLiteral("Option"), eleve->GetLibelleOfficielEtude());
        const TResultatPVE *decision = decisions->FindByEleve(eleve->ELEVE_ID);
        // 0 stands for no decision and matches none of the values 1 to 3, so all the boxes stay at
        // "0".
        const int ecrit = decision ? decision->TYPE_RESULTAT_PROD_ECRIT : 0;
        const int orale = decision ? decision->TYPE_RESULTAT_PROD_ORALE : 0;
        const char *suffixes[] = {"Deca", "Conforme", "AuDela"};
        // At most one box per production is "1": a written result of 2 gives Deca "0", Conforme
        // "1", AuDela "0".
        for (int v = 1; v <= 3; ++v) {
            n.Pose(QStringLiteral("ProdEcrit") + QLatin1String(suffixes[v - 1]),
                   ecrit == v ? QStringLiteral("1") : QStringLiteral("0"));
            n.Pose(QStringLiteral("ProdOrale") + QLatin1String(suffixes[v - 1]),
                   orale == v ? QStringLiteral("1") : QStringLiteral("0"));
        }
        if (decision) {
            n.Pose(QStringLiteral("SujetRapport"), decision->SUJET_EVALUATION);
            n.Pose(QStringLiteral("CommentaireJury"), decision->COMMENTAIRE_JURY);
        }
        noeuds << n;
    }
    return noeuds;
}

// ---------------------------------------------------------------- portfolio

QString NomCritereIndicateur(int n, int k)
{
    return QStringLiteral("Critere") + QString::number(n) + QStringLiteral("Indicateur") + QString::number(k);
}

TPortfolioPVE PortfolioPVE(TEcole &ecole, TEleve *eleve, const QList<TUUACritere *> &criteres,
                           const TEvaluationsPVERapport &evaluations)
{
    TPortfolioPVE p;
    // A reference into the result: all that is put on n, children included, is returned with p.
    TNoeudRapport &n = p.Eleve;
    n = NoeudElevePVE(ecole, eleve);
    TListeUAA *uaa = ecole.GetListeUAA();
    const QString option = OptionPVE(eleve);
    const QString libelleOption = uaa->GetLibelleOption(option);
    n.Pose(QStringLiteral("Option"),
           libelleOption.isEmpty() ? eleve->GetLibelleOfficielEtude() : libelleOption);

    TStages *stages = eleve->GetStages();
    for (int i = 0; i < stages->Count(); ++i) {
        const TStage *s = stages->GetItem(i);
        // Internships with a termination date are left out. If that leaves none, the general
        // sentence further down takes their place, so the node always has at least one child.
        if (!s->GetDateRuptureTexte().isEmpty())
            continue;
        TNoeudRapport stage;
        stage.Pose(QStringLiteral("Stage"), s->Employeur ? s->Employeur->NOM : QString());
        stage.Pose(QStringLiteral("StageDate"), QStringLiteral("du ") + FormatDateLong(s->DATE_DEBUT) +
                                                    QStringLiteral(" au ") + FormatDateLong(s->DATE_FIN));
        n.Enfants << stage;
    }
    if (n.Enfants.isEmpty()) {
        TNoeudRapport stage;
        stage.Pose(QStringLiteral("Stage"),
                   QStringLiteral("Stages effectués conformément à la législation en vigueur."));
        n.Enfants << stage;
    }

    const tEtudeEleve etude = eleve->GetEtude();
    const int type = eleve->Classe ? eleve->Classe->TypeEnseignement : etude.TYPE_ENSEIGNEMENT;
    const int niveau = eleve->Classe ? eleve->Classe->Niveau : etude.NIVEAU;
    QStringList profils;
    uaa->ListeProfils(option, type, niveau, ecole.AnneeScolaire, etude.CLASSE_CODE, profils);
    // Profiles are named only when there are several: two give ProfilFormation1 and
    // ProfilFormation2, a single one gives no line. The same flag goes to the text of the units,
    // so both follow one rule.
    const bool plusieurs = profils.size() > 1;
    if (plusieurs)
        for (int i = 0; i < profils.size(); ++i)
            n.Pose(QStringLiteral("ProfilFormation") + QString::number(i + 1),
                   QStringLiteral("CQ ") + profils[i]);
    n.Pose(QStringLiteral("ListeUAAEvaluee"), eleve->GetUAAs()->ListeUAAsTexte(plusieurs));
    if (const TResultatPVE *decision = ecole.GetResultatsPVE()->FindByEleve(eleve->ELEVE_ID))
        n.Pose(QStringLiteral("SujetRapport"), decision->SUJET_EVALUATION);

    // Indicators without a final rating take no position: the next one moves up.
    std::array<QString, kGraphiquesPVE> libelles;
    const tEtudeEleve etudePVE = EtudePVE(eleve);
    for (const TUUACritere *critere : criteres) {
        const int numero = critere->NUMERO;
        // The number picks the block of charts, so one outside 1 to 3 would index past the arrays.
        if (numero < 1 || numero > kGraphiquesPVE / kIndicateursParCritere)
            continue;
        int k = 1;
        for (const auto &ligne : IndicateursCritere(ecole, etudePVE, critere)) {
            // k moves on only after a rated indicator, so this stops after four rated ones,
            // however many unrated ones lie between them.
            if (k > kIndicateursParCritere)
                break;
            // The portfolio reads period 3 only, the final one, whatever period was chosen for the
            // print.
            const TEvaluationPVEEleve *e = evaluations.Find(eleve, ligne.second->Id, 3);
            if (!HasResultatsPVE(e))
                continue;
            // Criterion 2 at position 3 gives (2 - 1) * 4 + 3 - 1 = 6. The naming loop below
            // reverses it: 6 / 4 + 1 = 2 and 6 % 4 + 1 = 3, so "Critere2Indicateur3".
            const int index = (numero - 1) * kIndicateursParCritere + k - 1;
            libelles[index] = ligne.second->LIBELLE;
            TGraphiquePVE &g = p.Graphiques[index];
            g.Visible = true;
            g.Ecole = ValeurResultatPVE(e->RESULTAT_ECOLE);
            g.Entreprise = ValeurResultatPVE(e->RESULTAT_ENTREPRISE);
            g.Eleve = ValeurResultatPVE(e->RESULTAT_ELEVE);
            ++k;
        }
    }
    // All twelve names are put on the node, with an empty label where no chart is visible.
    for (int i = 0; i < kGraphiquesPVE; ++i)
        n.Pose(NomCritereIndicateur(i / kIndicateursParCritere + 1, i % kIndicateursParCritere + 1),
               libelles[i]);
    return p;
}

void LibereElevePVE(TEleve *eleve, const TEleve *eleveAffiche)
{
    if (!eleve)
        return;
    // The window shows neither internships nor units; read-ahead lists are
    // read only.
    eleve->ReleaseStages();
    eleve->Cache.Release(TCacheEleve::UAAs);
    // The displayed pupil leaves here, after his internships and units were released but before
    // his cards and ratings, which the window still uses.
    if (eleve == eleveAffiche)
        return;
    eleve->ReleaseBulletins();
    eleve->Cache.Release(TCacheEleve::EvaluationsPVE);
}

} // namespace RapportsPVE
